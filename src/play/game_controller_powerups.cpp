// PLPGameController: timed powerups, started by "ActivatePowerup".
#include "play/game_controller.h"

namespace Pillarleap {

// Answers "ActivatePowerup" so that pickups configured for it find a
// receiver; the countdown and its start and end messages come with the
// powerup rules.
core::Routine PLPGameController::ActivatePowerup(int /*powerupIndex*/) { co_return; }

}  // namespace Pillarleap
