/*
 * Picks one of three captions by device kind at start and writes it to the UI text on its own
 * object.
 */
#include "menus/plp_text_by_platform.h"

#include "core/kernel/engine.h"
#include "core/ui/ui_text.h"

namespace Pillarleap {

void PLPTextByPlatform::start() {
    auto* text = object().getComponent<core::UIText>();
    // Without a UI text on the object there is nothing to fill.
    if (!text) return;
    switch (core::deviceKindOf(engine().device().platform())) {
        case core::DeviceKind::Desktop: text->setText(computerText); break;
        case core::DeviceKind::Handheld: text->setText(mobileText); break;
        case core::DeviceKind::Console: text->setText(consoleText); break;
        case core::DeviceKind::Unknown: break;
    }
}

}  // namespace Pillarleap
