// The play subsystem's component classes, made known to scene data and
// named messages.
#pragma once

#include "core/kernel/component_types.h"

namespace Pillarleap {

void registerPlayComponents(core::ComponentTypes& types);

}  // namespace Pillarleap
