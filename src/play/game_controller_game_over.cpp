// PLPGameController: the end of a run and the continue from the last column.
#include "play/game_controller.h"

namespace Pillarleap {

// Answers the character's "GameOver" so that a death finds its receiver; the
// statistics, the delay and the game-over screen come with the game-over rules.
core::Routine PLPGameController::GameOver(float /*delay*/) { co_return; }

// Statistics saving comes with the game-over rules.
void PLPGameController::SaveStats() {}

// Reached from the game-over screen; the revival comes with the game-over rules.
void PLPGameController::Continue() {}

// Reached by pickups and the continue; comes with the game-over rules.
void PLPGameController::ChangeContinues(int /*changeValue*/) {}

}  // namespace Pillarleap
