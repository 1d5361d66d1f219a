/*
 * Adds the character, column, pickup and button component classes to the type table that the
 * caller passes in.
 */
#include "objects/object_components.h"

#include "objects/button_function.h"
#include "objects/column.h"
#include "objects/item.h"
#include "objects/player.h"

namespace Pillarleap {

void registerObjectComponents(core::ComponentTypes& types) {
    types.add<PLPPlayer>();
    types.add<PLPColumn>();
    types.add<PLPItem>();
    types.add<PLPButtonFunction>();
}

}  // namespace Pillarleap
