// UIRect: the anchored rectangle of a UI element.
//
// Anchors are fractions of the parent rectangle (the parent object's UIRect,
// or the canvas): (0, 0) its bottom-left, (1, 1) its top-right. With both
// anchors on one point the element keeps `size` and sits at `offset` from
// that point; with anchors apart it stretches with the parent and `size` is
// what it adds to the anchored span (negative to inset). The pivot is the
// element's own point placed at the anchored position, and the point its
// local scale grows about, so a pulse animation on scale keeps it in place.
// Units are the canvas's logical units, y up.
#pragma once

#include "core/anim/animated.h"
#include "core/kernel/reflect.h"
#include "core/ui/ui_layout.h"

namespace core {

class Canvas;

class UIRect : public Component, public AnimatedOffset {
public:
    static void describe(TypeBuilder<UIRect>& t);

    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 offset{};
    Vec2 size{100, 100};

    Anchoring anchoring() const { return {anchorMin, anchorMax, pivot, offset, size}; }

    // The rectangle in output pixels now; empty when the element is under no
    // enabled canvas or the UI system has no output yet.
    Rect screenRect() const;
    bool containsPixel(Vec2 pixel) const { return screenRect().contains(pixel); }

    Vec2 animatedOffset() const override { return offset; }
    void setAnimatedOffset(Vec2 value) override { offset = value; }
};

}  // namespace core
