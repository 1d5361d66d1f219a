/*
 * Adds the play controller, this subsystem's single component class, to the caller's registry.
 */
#include "play/play_components.h"

#include "play/game_controller.h"

namespace Pillarleap {

void registerPlayComponents(core::ComponentTypes& types) { types.add<PLPGameController>(); }

}  // namespace Pillarleap
