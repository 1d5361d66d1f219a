// PLPToggleSound: an on/off switch for the volume of one audio source.
//
// Its state is a volume that a press flips between v and 1 − v (normally 1
// and 0). The state is kept in the preference store under `playerPref`,
// applied to the target's audio source (one-shots included) and shown by the
// switch's own image at full opacity when on, half when not. A faded button
// alone is easy to misread, so a switch may also name an `offSprite` (its
// icon crossed out): the image on `icon` (the switch's own object when unset)
// shows it while the state is not exactly 1, and its own sprite again when
// it is. The state is restored at wake-up, so within a scene load every sound
// already plays at the chosen volume before any set-up runs.
#pragma once

#include <string>

#include "core/kernel/reflect.h"
#include "core/render/sprite.h"
#include "core/kernel/asset_ref.h"
#include "progress/stored_keys.h"

namespace Pillarleap {

class PLPToggleSound : public core::Component {
public:
    static void describe(core::TypeBuilder<PLPToggleSound>& t) {
        t.name("PLPToggleSound");
        t.field("soundObjectTag", &PLPToggleSound::soundObjectTag);
        t.field("soundObject", &PLPToggleSound::soundObject);
        t.field("playerPref", &PLPToggleSound::playerPref);
        t.field("icon", &PLPToggleSound::icon);
        t.field("offSprite", &PLPToggleSound::offSprite);
        t.op("SetSound", &PLPToggleSound::SetSound);
        t.op("ToggleSound", &PLPToggleSound::ToggleSound);
        t.op("StartSound", &PLPToggleSound::StartSound);
    }

    // Settings.
    std::string soundObjectTag = "GameController";
    core::ObjectRef soundObject;
    std::string playerPref{Keys::SoundVolume};
    core::ObjectRef icon;
    core::AssetRef<core::Sprite> offSprite;

    // The alpha of the switch's image while the state is not exactly 1.
    static constexpr float offAlpha = 0.5f;

protected:
    void awake() override;

private:
    void SetSound();
    void ToggleSound();
    void StartSound();
    void findTarget();
    void showIcon(bool on);

    float currentState = 1;
    // The icon image's own sprite, shown while on; taken when the switch first shows its state.
    core::AssetRef<core::Sprite> onSprite;
    bool onSpriteTaken = false;
};

}  // namespace Pillarleap
