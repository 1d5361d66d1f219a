/*
 * Finds the world point an element follows, takes it through the camera view into canvas units,
 * and works out the shift that brings a placed element back onto the canvas. UiSystem::place()
 * uses these steps in that order.
 */
#include "core/ui/ui_world_anchor.h"

#include <algorithm>

#include "core/kernel/scene_object.h"
#include "core/kernel/reflect.h"

namespace core {

void UIWorldAnchor::describe(TypeBuilder<UIWorldAnchor>& t) {
    t.name("UIWorldAnchor");
    t.field("target", &UIWorldAnchor::target);
    t.field("worldOffset", &UIWorldAnchor::worldOffset);
    t.field("keepOnScreen", &UIWorldAnchor::keepOnScreen);
}

Vec2 UIWorldAnchor::worldPoint() const {
    const SceneObject* followed = target.get();
    return (followed ? followed->position().xy() : object().position().xy()) + worldOffset;
}

Vec2 worldToCanvasPoint(const CameraView& view, const CanvasScale& canvas, Vec2 world) {
    return canvasPointAt(view.toScreen(world), canvas);
}

namespace {

// The move along one axis that brings [low, high] into [0, size].
float moveInside(float low, float high, float size) {
    // Too large to fit, so it is centred: [10, 130] on a size of 100 moves by -20 to [-10, 110].
    if (high - low > size) return (size - (high - low)) / 2 - low;
    if (low < 0) return -low;
    if (high > size) return size - high;
    return 0;
}

}  // namespace

Vec2 moveOntoCanvas(const Placement& placed, Vec2 canvasSize) {
    const Vec2 a = placed.toCanvas.apply(placed.rect.min);
    const Vec2 b = placed.toCanvas.apply(placed.rect.max);
    // The ends are sorted first, since a negative scale can swap them.
    return {moveInside(std::min(a.x, b.x), std::max(a.x, b.x), canvasSize.x),
            moveInside(std::min(a.y, b.y), std::max(a.y, b.y), canvasSize.y)};
}

}  // namespace core
