// Bounds: an axis-aligned rectangle in world units (y up), what renderers
// report for culling and what a camera sees. Kept apart from Rect, which is
// in output pixels with y down, so the two spaces never mix silently.
#pragma once

#include <algorithm>
#include <initializer_list>

#include "core/math/vec.h"

namespace core {

struct Bounds {
    Vec2 min{0, 0};
    Vec2 max{0, 0};

    // The smallest Bounds holding every point (empty at the origin for none).
    static Bounds around(std::initializer_list<Vec2> points) {
        if (points.size() == 0) return {};
        Bounds b{*points.begin(), *points.begin()};
        for (Vec2 p : points) b.include(p);
        return b;
    }

    constexpr Vec2 center() const { return {(min.x + max.x) / 2, (min.y + max.y) / 2}; }
    constexpr Vec2 size() const { return {max.x - min.x, max.y - min.y}; }
    // True when the rectangle covers no area (nothing to draw, nothing to see).
    constexpr bool empty() const { return !(max.x > min.x) || !(max.y > min.y); }
    constexpr bool contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
    // Touching edges count as overlapping, so a sprite exactly at the view's
    // border is still drawn rather than popping.
    constexpr bool overlaps(const Bounds& o) const {
        return min.x <= o.max.x && o.min.x <= max.x && min.y <= o.max.y && o.min.y <= max.y;
    }
    void include(Vec2 p) {
        min = {std::min(min.x, p.x), std::min(min.y, p.y)};
        max = {std::max(max.x, p.x), std::max(max.y, p.y)};
    }
    friend constexpr bool operator==(const Bounds&, const Bounds&) = default;
};

}  // namespace core
