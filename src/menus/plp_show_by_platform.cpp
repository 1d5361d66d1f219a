/*
 * Switches its own object off at start when the flag for the running device kind is false.
 */
#include "menus/plp_show_by_platform.h"

#include "core/kernel/engine.h"

namespace Pillarleap {

void PLPShowByPlatform::start() {
    bool shown = true;
    switch (core::deviceKindOf(engine().device().platform())) {
        case core::DeviceKind::Desktop: shown = onComputer; break;
        case core::DeviceKind::Handheld: shown = onMobile; break;
        case core::DeviceKind::Console: shown = onConsole; break;
        // No flag covers an unknown kind, so shown stays true.
        case core::DeviceKind::Unknown: break;
    }
    if (!shown) object().setActive(false);
}

}  // namespace Pillarleap
