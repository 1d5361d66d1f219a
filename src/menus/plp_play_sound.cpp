#include "menus/plp_play_sound.h"

#include <cmath>

#include "core/audio/audio_source.h"
#include "core/kernel/engine.h"

namespace Pillarleap {

void PLPPlaySound::start() {
    if (playOnStart) PlaySound();
}

void PLPPlaySound::playSoundMessage(SoundChoice choice) {
    if (choice.index) PlaySound(*choice.index);
    else PlaySound();
}

void PLPPlaySound::PlaySound() {
    if (audioSourceTag.empty() || audioList.empty()) return;
    const float count = static_cast<float>(audioList.size());
    auto pick = static_cast<std::size_t>(std::floor(engine().random().value() * count));
    // A draw just below 1 times a long list can round up to the count itself.
    if (pick >= audioList.size()) pick = audioList.size() - 1;
    play(pick);
}

void PLPPlaySound::PlaySound(int soundIndex) {
    if (audioSourceTag.empty() || soundIndex < 0 || soundIndex >= static_cast<int>(audioList.size())) return;
    play(static_cast<std::size_t>(soundIndex));
}

void PLPPlaySound::play(std::size_t clipIndex) {
    // Looked up on every call: the tagged object may change between scenes and runs.
    core::SceneObject* holder = scene().findWithTag(audioSourceTag);
    if (!holder) return;
    if (auto* source = holder->getComponent<core::AudioSource>()) source->playOneShot(audioList[clipIndex], 1.0f);
}

}  // namespace Pillarleap
