/*
 * Hands the caller's one registry to the play, object, menu and ad subsystems in turn, each adding
 * its own components.
 */
#include "play/game_components.h"

#include "ads/ad_components.h"
#include "menus/menu_components.h"
#include "objects/object_components.h"
#include "play/play_components.h"

namespace Pillarleap {

void registerGameComponents(core::ComponentTypes& types) {
    registerPlayComponents(types);
    registerObjectComponents(types);
    registerMenuComponents(types);
    registerAdComponents(types);
}

}  // namespace Pillarleap
