#include "objects/object_components.h"

#include "objects/column.h"
#include "objects/player.h"

namespace Pillarleap {

void registerObjectComponents(core::ComponentTypes& types) {
    types.add<PLPPlayer>();
    types.add<PLPColumn>();
}

}  // namespace Pillarleap
