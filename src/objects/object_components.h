// The level objects' component classes, made known to scene data and named
// messages.
#pragma once

#include "core/kernel/component_types.h"

namespace Pillarleap {

void registerObjectComponents(core::ComponentTypes& types);

}  // namespace Pillarleap
