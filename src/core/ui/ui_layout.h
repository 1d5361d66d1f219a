// Canvas scaling and anchored layout: the arithmetic behind Canvas and UIRect.
//
// Layout happens in a canvas's logical units with y up and the origin at the
// canvas's bottom-left corner, so anchors (0, 0) are bottom-left and (1, 1)
// top-right, as UI designers expect. Only the last step turns logical units
// into output pixels (origin top-left, y down), the unit the RenderDevice and
// pointer input speak.
#pragma once

#include "core/math/vec.h"
#include "core/render/rect.h"
#include "core/render/render_device.h"

namespace core {

// How a canvas maps its logical units onto an output.
struct CanvasScale {
    float factor = 1;     // output pixels per logical unit
    Vec2 logicalSize{};   // the output measured in logical units
    Vec2 outputSize{};    // in pixels
};

// Scales the reference resolution towards the output: the factor is the
// geometric blend of the width ratio and the height ratio (0 matches width,
// 1 height). The logical size then has the output's own aspect ratio, so the
// canvas fills any screen without bars and without stretching.
CanvasScale canvasScale(PixelSize output, Vec2 referenceSize, float matchWidthOrHeight);

// A rectangle in layout units (y up).
struct LogicalRect {
    Vec2 min{}, max{};
    constexpr Vec2 size() const { return max - min; }
};

// Takes a point from an element's layout units to canvas units: p * scale + shift.
// It carries the local scales of the element and its ancestors, each about its pivot.
struct LayoutTransform {
    Vec2 scale{1, 1};
    Vec2 shift{};
    constexpr Vec2 apply(Vec2 p) const { return {p.x * scale.x + shift.x, p.y * scale.y + shift.y}; }
};

// Where an element lies: its rectangle in its own layout units, and the way to the canvas.
struct Placement {
    LogicalRect rect;
    LayoutTransform toCanvas;
};

// The settings of an anchored rectangle (see UIRect).
struct Anchoring {
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 offset{};
    Vec2 size{100, 100};
};

// The placement of the whole canvas.
Placement canvasPlacement(const CanvasScale& canvas);
// Lays an element out inside its parent's rectangle and applies its own
// local scale about its pivot, so children move and grow with it.
Placement placeInside(const Placement& parent, const Anchoring& anchoring, Vec2 localScale);
// Lays an element out as placeInside does with both anchors on one point
// given in canvas units (not a fraction of the parent): it keeps `size`, its
// pivot sits at that point moved by `offset`, and `anchorMin`/`anchorMax` are
// not used. The point is taken into the parent's units first, so a scaled
// parent still scales the element about the point.
Placement placeAtPoint(const Placement& parent, Vec2 canvasPoint, const Anchoring& anchoring, Vec2 localScale);
// The canvas point (logical units, y up) under an output pixel (origin
// top-left, y down); the origin for an output without area.
Vec2 canvasPointAt(Vec2 pixel, const CanvasScale& canvas);
// The placement's rectangle in output pixels (mirrored scales give the same box).
Rect toPixels(const Placement& placement, const CanvasScale& canvas);
// Output pixels per layout unit along x and y, scales included.
Vec2 pixelsPerUnit(const Placement& placement, const CanvasScale& canvas);

}  // namespace core
