// Rect: an axis-aligned rectangle in output pixels, the unit every drawing
// call of the render device speaks (origin top-left, y grows downwards);
// PixelSize and PixelArea: the same in whole pixels.
#pragma once

#include "core/math/vec.h"

namespace core {

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;

    constexpr Vec2 position() const { return {x, y}; }
    constexpr Vec2 size() const { return {w, h}; }
    constexpr Vec2 center() const { return {x + w / 2, y + h / 2}; }
    constexpr bool empty() const { return w <= 0 || h <= 0; }
    constexpr bool contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x < x + w && p.y < y + h; }
    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

// A size in whole output pixels.
struct PixelSize {
    int width = 0, height = 0;
    friend constexpr bool operator==(PixelSize, PixelSize) = default;
};

// A rectangle of whole pixels or texels.
struct PixelArea {
    int x = 0, y = 0, w = 0, h = 0;
    friend constexpr bool operator==(PixelArea, PixelArea) = default;
};

}  // namespace core
