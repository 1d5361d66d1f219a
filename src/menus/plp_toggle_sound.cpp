#include "menus/plp_toggle_sound.h"

#include "core/audio/audio_source.h"
#include "core/kernel/engine.h"
#include "core/ui/ui_image.h"

namespace Pillarleap {

namespace {

core::AudioSource* sourceOf(const core::ObjectRef& target) {
    core::SceneObject* o = target.get();
    return o ? o->getComponent<core::AudioSource>() : nullptr;
}

}  // namespace

void PLPToggleSound::findTarget() {
    // A target once found is kept until it is destroyed, so a second object
    // taking the tag later does not steal the switch.
    const bool gone = !soundObject || soundObject->destroyed();
    if (gone && !soundObjectTag.empty()) soundObject = scene().findWithTag(soundObjectTag);
}

void PLPToggleSound::awake() {
    findTarget();
    // On a fresh installation the switch starts from what the target already
    // plays at, so it does not change the sound by merely existing.
    float fallback = currentState;
    if (core::AudioSource* source = sourceOf(soundObject)) fallback = source->getVolume();
    currentState = engine().prefs().getFloat(playerPref, fallback);
    SetSound();
}

void PLPToggleSound::SetSound() {
    findTarget();
    engine().prefs().setFloat(playerPref, currentState);
    if (auto* image = object().getComponent<core::UIImage>()) {
        const core::Color material = image->materialColor;
        image->color = {material.r, material.g, material.b, currentState == 1.0f ? 1.0f : offAlpha};
    }
    showIcon(currentState == 1.0f);
    if (core::AudioSource* source = sourceOf(soundObject)) source->setVolume(currentState);
}

void PLPToggleSound::showIcon(bool on) {
    if (!offSprite) return;
    core::SceneObject* holder = icon.empty() ? &object() : icon.get();
    auto* image = holder ? holder->getComponent<core::UIImage>() : nullptr;
    if (!image) return;
    if (!onSpriteTaken) {
        onSprite = image->sprite;
        onSpriteTaken = true;
    }
    image->sprite = on ? onSprite : offSprite;
}

void PLPToggleSound::ToggleSound() {
    currentState = 1.0f - currentState;
    SetSound();
}

void PLPToggleSound::StartSound() {
    if (core::AudioSource* source = sourceOf(soundObject)) source->play();
}

}  // namespace Pillarleap
