// The shapes a window may take: those the game's art and layout fill.
//
// The camera shows a fixed height of the world and as much width as the
// output's shape gives it. Wider than 21:9 the backdrop ends inside the
// view (dark bands at the sides); taller than 9:21 the character is cut by
// the screen's edge. Every shape in between, square included, is filled.
// SDL2 cannot lock a window's aspect, so a resize outside the range is
// corrected after the fact: the longer side shrinks to fit (shrinking keeps
// the window on its screen), never below the smallest side.
#pragma once

#include "core/render/render_device.h"

namespace core {

// Width over height, at the wide end; the tall end is its inverse.
inline constexpr double widestWindowAspect = 21.0 / 9.0;
// The smallest window side, in window points: the UI's captions stay legible.
inline constexpr int smallestWindowSide = 270;

// The nearest allowed shape to `size`: itself when allowed.
PixelSize allowedWindowShape(PixelSize size);

}  // namespace core
