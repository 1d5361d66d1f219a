/*
 * Lists a canvas with the UI system while it is enabled and works out its scale from that system's
 * output size. onEnable stores the system pointer, which onDisable and the destructor then use to
 * take the canvas off the list.
 */
#include "core/ui/canvas.h"

#include "core/kernel/engine.h"
#include "core/kernel/reflect.h"
#include "core/ui/ui_system.h"

namespace core {

void Canvas::describe(TypeBuilder<Canvas>& t) {
    t.name("Canvas");
    t.field("referenceSize", &Canvas::referenceSize);
    t.field("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
    t.field("sortOrder", &Canvas::sortOrder);
}

// system_ is null after onDisable, so this removes only a canvas that is still listed.
Canvas::~Canvas() {
    if (system_) system_->removeCanvas(*this);
}

CanvasScale Canvas::scale() const {
    const UiSystem* ui = engine().system<UiSystem>();
    return canvasScale(ui ? ui->outputSize() : PixelSize{}, referenceSize, matchWidthOrHeight);
}

void Canvas::onEnable() {
    system_ = engine().system<UiSystem>();
    if (system_) system_->addCanvas(*this);
    else
        engine().log().warnOnce("ui-not-installed",
                                "A Canvas is enabled but the UI system is not installed: nothing of it is drawn");
}

void Canvas::onDisable() {
    if (system_) system_->removeCanvas(*this);
    system_ = nullptr;
}

}  // namespace core
