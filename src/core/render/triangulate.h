// triangulate: a simple polygon cut into triangles, for drawing it with a
// renderer that draws triangles only.
//
//     const std::array<Vec2, 4> square{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
//     triangulate(square);  // two triangles: six indices into `square`
//
// Either winding; convex or not. Corners on a straight edge are dropped.
// Fewer than three points or no area give no triangles; a self-intersecting
// outline ends in a fan of what is left rather than failing.
#pragma once

#include <span>
#include <vector>

#include "core/math/vec.h"

namespace core {

// Three indices into `points` a triangle; for a simple polygon every
// triangle turns the way the outline does and together they cover it once.
std::vector<int> triangulate(std::span<const Vec2> points);

}  // namespace core
