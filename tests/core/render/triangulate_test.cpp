// Polygons cut into triangles: whatever the outline's start and winding, the
// triangles must cover it exactly once (their areas add up to its area, none
// turned over or flat) and use only its own corners.
#include "core/render/triangulate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

namespace core {
namespace {

// Compares the output of triangulate() with its input by signed area, the shoelace sum halved,
// whose sign tells the winding. The first test feeds it outlines from every starting corner in
// both directions and adds up the triangles' areas; the second feeds it point lists that enclose
// nothing. Both outline and triangles go through the same function, so their signs can be compared
// directly.
float signedArea(const std::vector<Vec2>& p) {
    float twice = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const Vec2 a = p[i], b = p[(i + 1) % p.size()];
        // For the triangle (0,0), (4,0), (0,3) the terms are 0, 12 and 0, giving area 6; reversed,
        // it gives -6.
        twice += a.x * b.y - a.y * b.x;
    }
    return twice / 2;
}

TEST(Triangulate, CoversEverySimplePolygonOnceFromAnyStartInEitherWinding) {
    const struct {
        std::string name;
        std::vector<Vec2> outline;
    } cases[] = {
        {"triangle", {{0, 0}, {4, 0}, {0, 3}}},
        {"square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
        {"L with a square notch", {{10, 10}, {30, 10}, {30, 40}, {60, 40}, {60, 60}, {10, 60}}},
        {"a corner on a straight edge", {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}},
        {"comb with two slots", {{0, 0}, {1, 0}, {1, 4}, {2, 4}, {2, 0}, {3, 0}, {3, 4}, {4, 4}, {4, 0}, {5, 0},
                                {5, 5}, {0, 5}}},
        {"arrow head", {{0, 0}, {6, 3}, {0, 6}, {2, 3}}},
    };
    for (const auto& c : cases) {
        for (bool reversed : {false, true}) {
            for (std::size_t start = 0; start < c.outline.size(); ++start) {
                std::vector<Vec2> shape = c.outline;
                if (reversed) std::reverse(shape.begin(), shape.end());
                // Rotating after the reversal makes each corner the first one in both directions.
                std::rotate(shape.begin(), shape.begin() + static_cast<std::ptrdiff_t>(start), shape.end());
                SCOPED_TRACE(c.name + (reversed ? ", reversed" : ", as given") + ", from corner " + std::to_string(start));

                const std::vector<int> indices = triangulate(shape);
                ASSERT_FALSE(indices.empty());
                ASSERT_EQ(indices.size() % 3, 0u);
                // A simple polygon of n corners needs at most n - 2 triangles: 4, or 12 indices,
                // for the six-cornered L. Every outline has at least three corners, so the
                // unsigned subtraction cannot wrap.
                ASSERT_LE(indices.size(), 3 * (shape.size() - 2));
                const float area = signedArea(shape);
                float covered = 0;
                for (std::size_t t = 0; t < indices.size(); t += 3) {
                    std::vector<Vec2> triangle;
                    for (std::size_t k = 0; k < 3; ++k) {
                        const int i = indices[t + k];
                        // Checked before the index is used to read the outline.
                        ASSERT_TRUE(i >= 0 && i < static_cast<int>(shape.size()));
                        triangle.push_back(shape[static_cast<std::size_t>(i)]);
                    }
                    const float part = signedArea(triangle);
                    // The product is positive only when both windings agree, and zero for a flat
                    // triangle.
                    EXPECT_GT(part * area, 0) << "triangle " << t / 3 << " turned over or flat";
                    covered += part;
                }
                // The tolerance scales with the outline, 0.01 for the square's area of 100; abs
                // keeps it positive when reversed.
                EXPECT_NEAR(covered, area, 1e-4f * std::abs(area));
            }
        }
    }
}

TEST(Triangulate, ShapesWithoutAreaGiveNoTriangles) {
    const std::vector<std::vector<Vec2>> cases{
        {},
        {{1, 1}},
        {{10, 10}, {50, 50}},
        {{10, 10}, {30, 30}, {50, 50}},
        {{0, 0}, {4, 0}, {4, 0}, {0, 0}},
    };
    for (const auto& shape : cases) EXPECT_TRUE(triangulate(shape).empty()) << shape.size() << " points";
}

}  // namespace
}  // namespace core
