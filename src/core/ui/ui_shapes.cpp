/*
 * Builds image shapes as point lists in output pixels and cuts them down to the part a fill shows.
 * Angles run clockwise from straight up with y pointing down, and screenAngle and direction
 * convert to and from that convention. Straight fills clip the outline against one line, while the
 * radial fill gathers the corners inside its sweep and closes the pie with two ray hits. The cuts
 * rely on a convex outline around the rectangle's centre.
 */
#include "core/ui/ui_shapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace core {
namespace {

constexpr float pi = std::numbers::pi_v<float>;

// Enough segments that an arc looks round at its size, without wasting vertices on small ones.
int arcSegments(float radius, float sweepRadians) {
    // A radius of 40 gives 30 segments for a full circle, and a quarter arc takes 7.5 of them,
    // rounded up to 8.
    const int full = std::clamp(static_cast<int>(radius * 0.75f), 16, 128);
    return std::max(2, static_cast<int>(std::ceil(full * sweepRadians / (2 * pi))));
}

float cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

// Keeps the part of a convex polygon where keep(p) >= 0, for a linear keep().
template <class Side>
std::vector<Vec2> clipHalfPlane(std::span<const Vec2> poly, Side side) {
    // A line crosses a convex outline at most twice, hence the two spare places.
    std::vector<Vec2> out;
    out.reserve(poly.size() + 2);
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const Vec2 a = poly[i];
        const Vec2 b = poly[(i + 1) % poly.size()];
        const float sa = side(a), sb = side(b);
        if (sa >= 0) out.push_back(a);
        // The edge changes sides, so the crossing point is added. With sa = 3 and sb = -1 it lies
        // 3/4 of the way from a to b; the signs differ, so the divisor cannot be zero.
        if ((sa >= 0) != (sb >= 0)) out.push_back(a + (b - a) * (sa / (sa - sb)));
    }
    return out;
}

// Angle of `p` about `c`, clockwise on screen from straight up, in 0..2pi.
float screenAngle(Vec2 c, Vec2 p) {
    // The arguments are swapped from the usual atan2(y, x) so that up is 0 and right is pi/2.
    float a = std::atan2(p.x - c.x, c.y - p.y);
    if (a < 0) a += 2 * pi;
    return a;
}

Vec2 direction(float angle) { return {std::sin(angle), -std::cos(angle)}; }

// Where the ray from the inside point `c` leaves the convex polygon.
Vec2 exitPoint(std::span<const Vec2> poly, Vec2 c, Vec2 d) {
    // Solves c + d * t = a + e * u for each edge, with t the distance along the ray and u the
    // position on the edge. The nearest hit ahead wins; -1 means none yet.
    float best = -1;
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const Vec2 a = poly[i];
        const Vec2 e = poly[(i + 1) % poly.size()] - a;
        const float denom = cross(d, e);
        // Skips edges parallel to the ray and edges of no length, which would divide by almost
        // zero.
        if (std::abs(denom) < 1e-9f) continue;
        const Vec2 ac = a - c;
        const float t = cross(ac, e) / denom;
        const float u = cross(ac, d) / denom;
        // The slack on u keeps a ray through a corner from slipping between the two edges that
        // meet there.
        if (t >= 0 && u >= -1e-4f && u <= 1 + 1e-4f && (best < 0 || t < best)) best = t;
    }
    return best < 0 ? c : c + d * best;
}

}  // namespace

std::vector<Vec2> shapeOutline(ImageShape shape, Rect r, float cornerRadius) {
    if (r.empty()) return {};
    switch (shape) {
        case ImageShape::Rect:
            return {{r.x, r.y}, {r.x + r.w, r.y}, {r.x + r.w, r.y + r.h}, {r.x, r.y + r.h}};
        case ImageShape::Circle: {
            const Vec2 c = r.center();
            const Vec2 radii{r.w / 2, r.h / 2};
            // A rectangle that is not square gives an ellipse, so the longer radius decides how
            // fine it is.
            const int n = arcSegments(std::max(radii.x, radii.y), 2 * pi);
            std::vector<Vec2> out;
            out.reserve(n);
            for (int i = 0; i < n; ++i) {
                const Vec2 d = direction(2 * pi * static_cast<float>(i) / static_cast<float>(n));
                out.push_back({c.x + d.x * radii.x, c.y + d.y * radii.y});
            }
            return out;
        }
        case ImageShape::RoundedRect: {
            const float radius = std::clamp(cornerRadius, 0.0f, std::min(r.w, r.h) / 2);
            // Rounding of half a pixel or less is dropped, which also covers a zero or negative
            // cornerRadius.
            if (radius <= 0.5f) return shapeOutline(ImageShape::Rect, r, 0);
            // Corner centres clockwise from top-left, each arc starting where the previous edge ends.
            const Vec2 centres[4] = {{r.x + radius, r.y + radius},
                                     {r.x + r.w - radius, r.y + radius},
                                     {r.x + r.w - radius, r.y + r.h - radius},
                                     {r.x + radius, r.y + r.h - radius}};
            // In a 100 x 40 rectangle a cornerRadius of 24 is cut to 20, giving 4 segments and 5
            // points per corner, 20 in total. Both arc ends are included, and the straight sides
            // run between neighbouring arcs.
            const int n = arcSegments(radius, pi / 2);
            std::vector<Vec2> out;
            out.reserve(4 * (n + 1));
            for (int corner = 0; corner < 4; ++corner) {
                const float start = 1.5f * pi + corner * (pi / 2);  // top-left arc starts pointing left
                for (int i = 0; i <= n; ++i) {
                    const Vec2 d = direction(start + (pi / 2) * static_cast<float>(i) / static_cast<float>(n));
                    out.push_back(centres[corner] + d * radius);
                }
            }
            return out;
        }
    }
    return {};
}

std::vector<Vec2> fillOutline(std::span<const Vec2> outline, Rect r, float amount, FillMode mode) {
    // Written as a negated test so that a NaN amount also shows nothing.
    if (!(amount > 0) || outline.size() < 3) return {};
    amount = std::min(amount, 1.0f);
    // A full fill must leave here: a radial sweep of 2pi would start and end on the same ray.
    if (amount >= 1) return {outline.begin(), outline.end()};
    switch (mode) {
        case FillMode::Horizontal: {
            const float edge = r.x + r.w * amount;
            return clipHalfPlane(outline, [edge](Vec2 p) { return edge - p.x; });
        }
        case FillMode::Vertical: {
            // The top is the smaller y, so the edge moves up as the amount grows: y = 10, height
            // 100 and amount 0.25 keep what lies from 85 down to 110.
            const float edge = r.y + r.h * (1 - amount);
            return clipHalfPlane(outline, [edge](Vec2 p) { return p.y - edge; });
        }
        case FillMode::Radial360: {
            const Vec2 c = r.center();
            const float sweep = 2 * pi * amount;
            std::vector<std::pair<float, Vec2>> corners;
            for (const Vec2 p : outline) {
                const float a = screenAngle(c, p);
                // A corner straight above the centre is left out because the first exitPoint
                // already supplies it.
                if (a > 1e-5f && a < sweep) corners.push_back({a, p});
            }
            // The outline may start anywhere, such as top-left, but the pie must run from twelve
            // o'clock. Half of a square becomes the centre, top middle, two right corners and
            // bottom middle.
            std::sort(corners.begin(), corners.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
            std::vector<Vec2> out;
            out.reserve(corners.size() + 3);
            out.push_back(c);
            out.push_back(exitPoint(outline, c, direction(0)));
            for (const auto& [a, p] : corners) out.push_back(p);
            out.push_back(exitPoint(outline, c, direction(sweep)));
            return out;
        }
    }
    return {};
}

}  // namespace core
