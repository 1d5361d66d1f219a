// PLPGameController: what a landing on a new column does to the run.
#include "play/game_controller.h"

namespace Pillarleap {

// The landing is recorded and counted here; the points of the landing-bonus
// table, the perfect-landing streak and the bonus label belong between the
// record and the score update, and come with the scoring rules.
void PLPGameController::ChangeScore(core::SceneObject* landedObject) {
    lastLandedObject = landedObject;
    UpdateScore();
    ++currentDistance;
}

// Reached by the powerups' default messages; the multiplier takes effect
// with the scoring rules.
void PLPGameController::SetScoreMultiplier(int /*setValue*/) {}

}  // namespace Pillarleap
