/*
 * Collects the sweep's angles in rising order, then projects each from the centre onto the
 * outline.
 */
#include "core/render/radial_fill.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace core {

std::vector<Vec2> radialFillFan(Rect rect, float fillAmount) {
    const Vec2 centre = rect.center();
    const float hw = rect.w / 2, hh = rect.h / 2;
    const auto outlineAt = [&](double angle) {
        const double dx = std::sin(angle), dy = -std::cos(angle);
        // The nearer side line stops the ray; 1e30 rules out sides it runs parallel to.
        const double reach = std::min(std::abs(dx) > 1e-12 ? hw / std::abs(dx) : 1e30,
                                      std::abs(dy) > 1e-12 ? hh / std::abs(dy) : 1e30);
        return Vec2{centre.x + static_cast<float>(dx * reach), centre.y + static_cast<float>(dy * reach)};
    };
    // Clockwise from twelve o'clock: a 4 by 2 rectangle gives atan2(2, 1), about 63 degrees.
    const double corner = std::atan2(hw, hh);
    const double pi = std::numbers::pi;
    const double end = 2 * pi * fillAmount;
    std::vector<double> angles{0};
    for (double a : {corner, pi - corner, pi + corner, 2 * pi - corner}) {
        // Strict, so a sweep ending exactly on a corner adds that point once.
        if (a < end) angles.push_back(a);
    }
    angles.push_back(end);

    std::vector<Vec2> fan{centre};
    for (double a : angles) fan.push_back(outlineAt(a));
    return fan;
}

}  // namespace core
