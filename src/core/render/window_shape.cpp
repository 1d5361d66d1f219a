#include "core/render/window_shape.h"

#include <algorithm>
#include <cmath>

namespace core {

PixelSize allowedWindowShape(PixelSize size) {
    PixelSize s{std::max(size.width, smallestWindowSide), std::max(size.height, smallestWindowSide)};
    // Rounded down, so the corrected shape is never still a hair outside.
    const auto longest = [](int shorter) { return static_cast<int>(std::floor(shorter * widestWindowAspect)); };
    if (s.width > longest(s.height)) s.width = longest(s.height);
    else if (s.height > longest(s.width)) s.height = longest(s.width);
    return s;
}

}  // namespace core
