#include "core/ui/ui_layout.h"

#include <algorithm>
#include <cmath>

namespace core {

CanvasScale canvasScale(PixelSize output, Vec2 referenceSize, float matchWidthOrHeight) {
    CanvasScale s;
    s.outputSize = {static_cast<float>(std::max(output.width, 0)), static_cast<float>(std::max(output.height, 0))};
    if (s.outputSize.x <= 0 || s.outputSize.y <= 0) {
        s.logicalSize = {};
        return s;
    }
    // A degenerate reference cannot give a ratio; the output then is its own reference.
    const Vec2 ref = referenceSize.x > 0 && referenceSize.y > 0 ? referenceSize : s.outputSize;
    const float match = std::isfinite(matchWidthOrHeight) ? std::clamp(matchWidthOrHeight, 0.0f, 1.0f) : 0.5f;
    const float logWidth = std::log2(s.outputSize.x / ref.x);
    const float logHeight = std::log2(s.outputSize.y / ref.y);
    s.factor = std::exp2(logWidth + (logHeight - logWidth) * match);
    s.logicalSize = {s.outputSize.x / s.factor, s.outputSize.y / s.factor};
    return s;
}

Placement canvasPlacement(const CanvasScale& canvas) { return {{{0, 0}, canvas.logicalSize}, {}}; }

namespace {

// The rectangle between two anchor points of the parent's units, then the
// element's own scale about its pivot and the parent's way to the canvas.
Placement placeBetween(const Placement& parent, Vec2 anchorLow, Vec2 anchorHigh, const Anchoring& a,
                       Vec2 localScale) {
    const Vec2 span = anchorHigh - anchorLow;
    const Vec2 size = span + a.size;
    const Vec2 pivotAt{anchorLow.x + span.x * a.pivot.x + a.offset.x, anchorLow.y + span.y * a.pivot.y + a.offset.y};
    Placement out;
    out.rect.min = {pivotAt.x - size.x * a.pivot.x, pivotAt.y - size.y * a.pivot.y};
    out.rect.max = out.rect.min + size;
    // Own scale about the pivot: p' = pivot + (p - pivot) * s, then the parent's way to the canvas.
    const LayoutTransform own{localScale, {pivotAt.x * (1 - localScale.x), pivotAt.y * (1 - localScale.y)}};
    const LayoutTransform& up = parent.toCanvas;
    out.toCanvas.scale = {own.scale.x * up.scale.x, own.scale.y * up.scale.y};
    out.toCanvas.shift = {own.shift.x * up.scale.x + up.shift.x, own.shift.y * up.scale.y + up.shift.y};
    return out;
}

// A canvas point in the units of a layout whose transform is `t`. Along an
// axis scaled to nothing every point lands on the same canvas point, so any
// answer is right there; 0 keeps it finite.
float intoLayout(float canvas, float scale, float shift) { return scale != 0 ? (canvas - shift) / scale : 0; }

}  // namespace

Placement placeInside(const Placement& parent, const Anchoring& a, Vec2 localScale) {
    const Vec2 p0 = parent.rect.min;
    const Vec2 ps = parent.rect.size();
    const Vec2 anchorLow{p0.x + ps.x * a.anchorMin.x, p0.y + ps.y * a.anchorMin.y};
    const Vec2 anchorHigh{p0.x + ps.x * a.anchorMax.x, p0.y + ps.y * a.anchorMax.y};
    return placeBetween(parent, anchorLow, anchorHigh, a, localScale);
}

Placement placeAtPoint(const Placement& parent, Vec2 canvasPoint, const Anchoring& a, Vec2 localScale) {
    const LayoutTransform& up = parent.toCanvas;
    const Vec2 at{intoLayout(canvasPoint.x, up.scale.x, up.shift.x), intoLayout(canvasPoint.y, up.scale.y, up.shift.y)};
    return placeBetween(parent, at, at, a, localScale);
}

Vec2 canvasPointAt(Vec2 pixel, const CanvasScale& canvas) {
    if (!(canvas.factor > 0)) return {};
    return {pixel.x / canvas.factor, (canvas.outputSize.y - pixel.y) / canvas.factor};
}

Rect toPixels(const Placement& placement, const CanvasScale& canvas) {
    const Vec2 a = placement.toCanvas.apply(placement.rect.min);
    const Vec2 b = placement.toCanvas.apply(placement.rect.max);
    const float left = std::min(a.x, b.x) * canvas.factor;
    const float right = std::max(a.x, b.x) * canvas.factor;
    const float top = canvas.outputSize.y - std::max(a.y, b.y) * canvas.factor;
    const float bottom = canvas.outputSize.y - std::min(a.y, b.y) * canvas.factor;
    return {left, top, right - left, bottom - top};
}

Vec2 pixelsPerUnit(const Placement& placement, const CanvasScale& canvas) {
    return {std::abs(placement.toCanvas.scale.x) * canvas.factor, std::abs(placement.toCanvas.scale.y) * canvas.factor};
}

}  // namespace core
