// The plain records the play controller keeps in its lists: a powerup kind,
// a parallax background layer and one row of the landing-bonus table. Scene
// data fills them; the controller owns the run-time parts.
#pragma once

#include <string>

#include "core/kernel/ref.h"
#include "core/kernel/field_codec_fwd.h"

namespace Pillarleap::Types {

// One kind of timed powerup: the message that starts it, how long it runs
// (in seconds of game time) and the message that ends it, with its icon in
// the game interface.
struct Powerup {
    std::string startFunction = "SetScoreMultiplier";
    float startParamater = 2;
    // From scene data: the length. At run time: the time left (0 or less: idle).
    float duration = 10;
    // The configured length, taken at set-up; not read from scene data, since
    // the controller alone derives it from `duration`.
    float durationMax = 0;
    std::string endFunction = "SetScoreMultiplier";
    float endParamater = 1;
    // Has a child "FillAmount" with a UI image showing the time left.
    core::ObjectRef icon;
};

// A background layer scrolled by the default clip of its animation, at a
// speed that follows the camera.
struct LoopingBackground {
    core::ObjectRef backgroundObject;
    float animationSpeed = 1;
    float animationOffset = 0;
};

// Points for a landing whose horizontal distance from the column's position
// is at most `landDistance`. Entry 0 of the table is the perfect landing.
struct LandingBonus {
    float landDistance = 0.5f;
    int bonusValue = 100;
};

void describe(core::RecordFields<Powerup>& f);
void describe(core::RecordFields<LoopingBackground>& f);
void describe(core::RecordFields<LandingBonus>& f);

}  // namespace Pillarleap::Types
