// The fan a radial fill draws: the centre, then the rectangle's outline
// walked clockwise from twelve o'clock through each corner the sweep passes,
// ending where the sweep does.
#include "core/render/radial_fill.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace core {
namespace {

TEST(RadialFillFan, WalksTheOutlineClockwiseFromTheTopThroughThePassedCorners) {
    const struct {
        std::string name;
        Rect rect;
        float fill;
        std::vector<Vec2> fan;
    } cases[] = {
        {"a sliver", {0, 0, 2, 2}, 0.01f, {{1, 1}, {1, 0}, {1.0629f, 0}}},
        {"a quarter of a wide rectangle", {0, 0, 4, 2}, 0.25f, {{2, 1}, {2, 0}, {4, 0}, {4, 1}}},
        {"half, placed away from the origin", {10, 20, 2, 2}, 0.5f, {{11, 21}, {11, 20}, {12, 20}, {12, 22}, {11, 22}}},
        {"almost all of a tall rectangle", {0, 0, 2, 4}, 0.99f, {{1, 2}, {1, 0}, {2, 0}, {2, 4}, {0, 4}, {0, 0}, {0.8742f, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Vec2> fan = radialFillFan(c.rect, c.fill);
        ASSERT_EQ(fan.size(), c.fan.size());
        for (std::size_t i = 0; i < fan.size(); ++i) {
            EXPECT_NEAR(fan[i].x, c.fan[i].x, 1e-3f) << "point " << i;
            EXPECT_NEAR(fan[i].y, c.fan[i].y, 1e-3f) << "point " << i;
        }
    }
}

}  // namespace
}  // namespace core
