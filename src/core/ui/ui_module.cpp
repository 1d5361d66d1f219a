/*
 * Registers the UI component types with the engine, then adds the one UiSystem that lays them out,
 * draws them and routes input to them.
 */
#include "core/ui/ui_module.h"

#include <memory>

#include "core/kernel/engine.h"
#include "core/kernel/component_types.h"
#include "core/ui/canvas.h"
#include "core/ui/ui_button.h"
#include "core/ui/ui_horizontal_layout.h"
#include "core/ui/ui_image.h"
#include "core/ui/ui_rect.h"
#include "core/ui/ui_system.h"
#include "core/ui/ui_text.h"
#include "core/ui/ui_world_anchor.h"

namespace core {

void installUi(Engine& engine) {
    // The system's presence marks the install as done, so a second call registers no type twice.
    if (engine.system<UiSystem>()) return;
    engine.types().add<Canvas>();
    engine.types().add<UIRect>();
    engine.types().add<UIText>();
    engine.types().add<UIImage>();
    engine.types().add<UIButton>();
    engine.types().add<UIWorldAnchor>();
    engine.types().add<UIHorizontalLayout>();
    engine.addSystem(std::make_unique<UiSystem>(engine)).hookRenderer();
}

}  // namespace core
