/*
 * Lists UIRect's layout fields for scene data and asks the engine's UiSystem for the screen
 * rectangle afresh on each query.
 */
#include "core/ui/ui_rect.h"

#include "core/kernel/engine.h"
#include "core/kernel/reflect.h"
#include "core/ui/ui_system.h"

namespace core {

void UIRect::describe(TypeBuilder<UIRect>& t) {
    t.name("UIRect");
    t.field("anchorMin", &UIRect::anchorMin);
    t.field("anchorMax", &UIRect::anchorMax);
    t.field("pivot", &UIRect::pivot);
    t.field("offset", &UIRect::offset);
    t.field("size", &UIRect::size);
}

Rect UIRect::screenRect() const {
    const UiSystem* ui = engine().system<UiSystem>();
    // An engine without a UiSystem gives the empty rectangle.
    return ui ? ui->screenRectOf(object()) : Rect{};
}

}  // namespace core
