// PLPToggleSound: an on/off switch for the volume of one audio source.
//
// Its state is a volume that a press flips between v and 1 − v (normally 1
// and 0). The state is kept in the preference store under `playerPref`,
// applied to the target's audio source (one-shots included) and shown by the
// switch's own image at full opacity when on, half when not. It is restored
// at wake-up, so within a scene load every sound already plays at the
// chosen volume before any set-up runs.
#pragma once

#include <string>

#include "core/message/reflect.h"
#include "menus/stored_keys.h"

namespace Pillarleap {

class PLPToggleSound : public core::Component {
public:
    static void describe(core::TypeBuilder<PLPToggleSound>& t) {
        t.name("PLPToggleSound");
        t.field("soundObjectTag", &PLPToggleSound::soundObjectTag);
        t.field("soundObject", &PLPToggleSound::soundObject);
        t.field("playerPref", &PLPToggleSound::playerPref);
        t.op("SetSound", &PLPToggleSound::SetSound);
        t.op("ToggleSound", &PLPToggleSound::ToggleSound);
        t.op("StartSound", &PLPToggleSound::StartSound);
    }

    // Settings.
    std::string soundObjectTag = "GameController";
    core::ObjectRef soundObject;
    std::string playerPref{Keys::SoundVolume};

    // The alpha of the switch's image while the state is not exactly 1.
    static constexpr float offAlpha = 0.5f;

protected:
    void awake() override;

private:
    void SetSound();
    void ToggleSound();
    void StartSound();
    void findTarget();

    float currentState = 1;
};

}  // namespace Pillarleap
