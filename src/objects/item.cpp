#include "objects/item.h"

#include <cmath>
#include <limits>

#include "core/audio/audio_source.h"
#include "core/kernel/engine.h"
#include "core/physics/collider_2d.h"
#include "core/physics/rigidbody_2d.h"

namespace Pillarleap {

bool PLPItem::collectedBy(const core::Collider2D& other) const {
    if (other.object().compareTag(hitTargetTag)) return true;
    // A collider on an untagged part of the character counts as the character,
    // as it does for a landing on a column.
    const core::Rigidbody2D* body = other.attachedRigidbody();
    return body && body->object().compareTag(hitTargetTag);
}

void PLPItem::onTriggerEnter(core::Collider2D& other) {
    // Collected once: a second collider of the character entering in the same
    // frame, before the removal, must not pay out again.
    if (object().destroyed() || !collectedBy(other)) return;

    // Copied: a receiver may touch this pickup while the list is walked.
    const std::vector<Types::TouchFunction> calls = touchFunctions;
    for (const Types::TouchFunction& call : calls)
        if (!call.targetTag.empty() && !call.functionName.empty()) send(call);

    if (!prefsName.empty() && prefsValue != 0) {
        core::PrefStore& prefs = engine().prefs();
        // A total near the end of a real stops there: the store never holds
        // an infinity that every later sum would keep.
        const float sum = prefs.getFloat(prefsName, 0) + prefsValue;
        constexpr float largest = std::numeric_limits<float>::max();
        prefs.setFloat(prefsName, std::isfinite(sum) ? sum : sum > 0 ? largest : -largest);
    }
    if (const core::Template* effect = hitEffect.get()) scene().instantiate(*effect, object().position());
    // Removed at the end of the frame; the sound below still plays.
    object().destroy();
    if (!soundSourceTag.empty() && soundHit) playHitSound();
}

void PLPItem::send(const Types::TouchFunction& call) {
    if (core::SceneObject* target = scene().findWithTag(call.targetTag)) {
        target->sendMessage(call.functionName, core::Value(call.functionParameter));
        return;
    }
    engine().log().error("PLPItem on \"" + object().name() + "\": no object tagged \"" + call.targetTag +
                         "\" to receive \"" + call.functionName + "\"; the pickup's other effects go on");
}

void PLPItem::playHitSound() {
    core::SceneObject* source = scene().findWithTag(soundSourceTag);
    core::AudioSource* audio = source ? source->getComponent<core::AudioSource>() : nullptr;
    if (!audio) {
        engine().log().error("PLPItem on \"" + object().name() + "\": no audio source on an object tagged \"" +
                             soundSourceTag + "\"; the pickup sound is not played");
        return;
    }
    // The character bends the shared source's pitch while charging.
    audio->setPitch(1);
    audio->playOneShot(soundHit);
}

}  // namespace Pillarleap
