/*
 * Hands the menu component types to the engine's type registry in one call. Each class describes
 * its own name, fields and operations through a static describe, so this list holds nothing but
 * the types.
 */
#include "menus/menu_components.h"

#include "menus/plp_global_music.h"
#include "menus/plp_load_level.h"
#include "menus/plp_menu_time.h"
#include "menus/plp_play_sound.h"
#include "menus/plp_player_selection.h"
#include "menus/plp_random_sprite_color.h"
#include "menus/plp_randomize_animation.h"
#include "menus/plp_show_by_platform.h"
#include "menus/plp_statistics.h"
#include "menus/plp_text_by_platform.h"
#include "menus/plp_toggle_sound.h"
#include "menus/plp_url_by_platform.h"

namespace Pillarleap {

// A new menu component needs its header included above and its own line here.
void registerMenuComponents(core::ComponentTypes& types) {
    types.add<PLPPlayerSelection>();
    types.add<PLPToggleSound>();
    types.add<PLPGlobalMusic>();
    types.add<PLPPlaySound>();
    types.add<PLPStatistics>();
    types.add<PLPLoadLevel>();
    types.add<PLPTextByPlatform>();
    types.add<PLPRandomizeAnimation>();
    types.add<PLPRandomSpriteColor>();
    types.add<PLPShowByPlatform>();
    types.add<PLPURLByPlatform>();
    types.add<PLPMenuTime>();
}

}  // namespace Pillarleap
