// Registration of the menu, sound and presentation components for scene
// data and named messages.
#pragma once

#include "core/kernel/component_types.h"

namespace Pillarleap {

// Adds PLPPlayerSelection, PLPToggleSound, PLPGlobalMusic, PLPPlaySound,
// PLPStatistics, PLPLoadLevel, PLPTextByPlatform, PLPRandomizeAnimation and
// PLPRandomSpriteColor.
void registerMenuComponents(core::ComponentTypes& types);

}  // namespace Pillarleap
