// PLPItem: the component on every pickup.
//
// When the collecting object (tagged "Player" by default) enters the
// pickup's trigger, the pickup sends its configured named messages, each with
// one real, to the objects with the configured tags; adds its amount to a
// stored float (tokens are collected this way); leaves a copy of its hit
// effect; removes itself at the end of the frame; and plays its sound at
// pitch 1 on the shared sound source. What a pickup does is its scene data.
#pragma once

#include <string>
#include <vector>

#include "core/audio/audio_clip.h"
#include "core/kernel/reflect.h"
#include "core/kernel/component.h"
#include "core/kernel/asset_ref.h"
#include "core/kernel/template_ref.h"
#include "objects/touch_function.h"

namespace Pillarleap {

class PLPItem : public core::Component {
public:
    static void describe(core::TypeBuilder<PLPItem>& t) {
        t.name("PLPItem");
        t.field("hitTargetTag", &PLPItem::hitTargetTag);
        t.field("touchFunctions", &PLPItem::touchFunctions);
        t.field("prefsName", &PLPItem::prefsName);
        t.field("prefsValue", &PLPItem::prefsValue);
        t.field("hitEffect", &PLPItem::hitEffect);
        t.field("soundHit", &PLPItem::soundHit);
        t.field("soundSourceTag", &PLPItem::soundSourceTag);
    }

    // Settings (scene data), with the game's defaults.
    std::string hitTargetTag = "Player";
    std::vector<Types::TouchFunction> touchFunctions;
    // A float key of the preference store; empty: nothing is stored.
    std::string prefsName;
    // Added to that key; 0: nothing is written.
    float prefsValue = 0;
    core::TemplateRef hitEffect;
    core::AssetRef<core::AudioClip> soundHit;
    // Whose audio source plays soundHit; empty: no sound.
    std::string soundSourceTag = "GameController";

    void onTriggerEnter(core::Collider2D& other) override;

private:
    bool collectedBy(const core::Collider2D& other) const;
    void send(const Types::TouchFunction& call);
    void playHitSound();
};

}  // namespace Pillarleap
