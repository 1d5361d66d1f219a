// radialFillFan: the part of a rectangle a pie sweeping clockwise from
// twelve o'clock covers (a cooldown or charge shown by a picture filling in),
// as a fan of triangles around the rectangle's centre.
//
//     radialFillFan({0, 0, 4, 2}, 0.25f)
//     // {2, 1} centre, {2, 0} top middle, {4, 0} corner, {4, 1} end of the sweep
//
// The first point is the centre; the rest walk the rectangle's outline
// clockwise from the top middle, through each corner the sweep passes, to
// where the sweep ends. Triangles (0, i, i + 1) cover the pie exactly, since
// between those points the outline is straight. The sweep's angle is
// `fillAmount` of a full turn, measured at the centre; fillAmount is in (0, 1).
#pragma once

#include <vector>

#include "core/math/vec.h"
#include "core/render/rect.h"

namespace core {

std::vector<Vec2> radialFillFan(Rect rect, float fillAmount);

}  // namespace core
