// Outlines of the plain UI image shapes and the parts of them a fill shows,
// as polygons in output pixels for RenderDevice::fillPolygon.
//
// Every outline is convex and holds its rectangle's centre, which is what lets
// a radial fill be cut by angle alone.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/math/vec.h"
#include "core/render/rect.h"
#include "core/render/render_device.h"

namespace core {

enum class ImageShape : std::uint8_t { Rect, RoundedRect, Circle };

// The outline, clockwise on screen from the top-left. `cornerRadius` (pixels)
// is used by RoundedRect and clamped to half the shorter side.
std::vector<Vec2> shapeOutline(ImageShape shape, Rect rect, float cornerRadius);

// What a fill of `amount` (clamped to 0..1) keeps of the convex `outline`
// drawn in `rect`: Horizontal the left part, Vertical the bottom part,
// Radial360 a pie clockwise from twelve o'clock about the rect's centre, as
// RenderDevice::drawTextureFill does for textures. Empty when nothing shows.
std::vector<Vec2> fillOutline(std::span<const Vec2> outline, Rect rect, float amount, FillMode mode);

}  // namespace core
