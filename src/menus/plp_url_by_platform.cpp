/*
 * Picks one of three configured addresses by the kind of device and hands it to the system; the
 * pointer stays null for an unknown kind, so nothing is opened.
 */
#include "menus/plp_url_by_platform.h"

#include "core/kernel/engine.h"

namespace Pillarleap {

void PLPURLByPlatform::LoadURL() {
    const std::string* address = nullptr;
    switch (core::deviceKindOf(engine().device().platform())) {
        case core::DeviceKind::Desktop: address = &computerURL; break;
        case core::DeviceKind::Handheld: address = &mobileURL; break;
        case core::DeviceKind::Console: address = &consoleURL; break;
        case core::DeviceKind::Unknown: break;
    }
    if (address && !address->empty()) engine().device().openUrl(*address);
}

}  // namespace Pillarleap
