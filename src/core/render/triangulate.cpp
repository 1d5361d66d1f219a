/*
 * Cuts a polygon by repeatedly removing a corner whose triangle holds no other corner. The signed
 * area gives the winding, which lets one set of sign tests serve both directions. A ring of
 * indices shrinks with each cut, while the points stay untouched, so the results refer to the
 * caller's order.
 */
#include "core/render/triangulate.h"

#include <cmath>
#include <cstddef>

namespace core {

namespace {

float cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

}  // namespace

// Ear clipping: the game's shapes are small simple polygons, so the
// quadratic method is plenty.
std::vector<int> triangulate(std::span<const Vec2> points) {
    std::vector<int> triangles;
    const int n = static_cast<int>(points.size());
    if (n < 3) return triangles;
    float area = 0;
    // The sum is twice the signed area: the unit square (0,0), (1,0), (1,1), (0,1) gives 2.
    for (int i = 0; i < n; ++i) area += cross(points[static_cast<std::size_t>(i)], points[static_cast<std::size_t>((i + 1) % n)]);
    if (std::abs(area) < 1e-6f) return triangles;
    const float winding = area > 0 ? 1.0f : -1.0f;

    std::vector<int> ring(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) ring[static_cast<std::size_t>(i)] = i;
    const auto at = [&](int ringIndex) { return points[static_cast<std::size_t>(ring[static_cast<std::size_t>(ringIndex)])]; };

    while (ring.size() > 3) {
        const int m = static_cast<int>(ring.size());
        bool clipped = false;
        for (int i = 0; i < m && !clipped; ++i) {
            const int ip = (i + m - 1) % m, in = (i + 1) % m;
            const Vec2 a = at(ip), b = at(i), c = at(in);
            const float turn = cross(b - a, c - b) * winding;
            // A corner on a straight line, or a repeated point, spans no area and goes without a
            // triangle.
            if (turn == 0) {
                ring.erase(ring.begin() + i);
                clipped = true;
                break;
            }
            // A reflex corner cannot be an ear.
            if (turn < 0) continue;
            bool blocked = false;
            for (int j = 0; j < m && !blocked; ++j) {
                if (j == ip || j == i || j == in) continue;
                const Vec2 p = at(j);
                // Points equal to a corner would count as inside, since the edge tests include
                // zero.
                if (p == a || p == b || p == c) continue;
                blocked = cross(b - a, p - a) * winding >= 0 && cross(c - b, p - b) * winding >= 0 &&
                          cross(a - c, p - c) * winding >= 0;
            }
            if (blocked) continue;
            triangles.insert(triangles.end(), {ring[static_cast<std::size_t>(ip)], ring[static_cast<std::size_t>(i)],
                                               ring[static_cast<std::size_t>(in)]});
            // For the unit square the first ear is 3, 0, 1, leaving 1, 2, 3 as the last triangle.
            ring.erase(ring.begin() + i);
            clipped = true;
        }
        // Without this exit a ring with no ear would loop forever.
        if (!clipped) {
            for (std::size_t i = 1; i + 1 < ring.size(); ++i) triangles.insert(triangles.end(), {ring[0], ring[i], ring[i + 1]});
            return triangles;
        }
    }
    if (ring.size() == 3) triangles.insert(triangles.end(), {ring[0], ring[1], ring[2]});
    return triangles;
}

}  // namespace core
