// Helpers shared by the render tests: a log that keeps quiet but remembers,
// pixel checks that say which pixel and what colour came back, and a scratch
// folder that is removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/log/log.h"
#include "core/render/image.h"
#include "support/temp_dir.h"

namespace core::testing {

class QuietLog : public Log {
public:
    QuietLog() { setSink({}); }
};

inline std::string describe(Rgba8 c) {
    return "rgba(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
           std::to_string(c.a) + ")";
}

inline bool near(Rgba8 a, Rgba8 b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
           std::abs(a.a - b.a) <= tolerance;
}

// Use as EXPECT_TRUE(pixelNear(image, x, y, expected)).
inline ::testing::AssertionResult pixelNear(const Image& image, int x, int y, Rgba8 expected, int tolerance = 3) {
    const Rgba8 actual = image.at(x, y);
    if (near(actual, expected, tolerance)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << "," << y << "): expected " << describe(expected)
                                         << " (+-" << tolerance << "), got " << describe(actual);
}

inline constexpr Rgba8 black{0, 0, 0, 255};
inline constexpr Rgba8 white{255, 255, 255, 255};
inline constexpr Rgba8 red{255, 0, 0, 255};
inline constexpr Rgba8 green{0, 255, 0, 255};
inline constexpr Rgba8 blue{0, 0, 255, 255};

using ScratchDir = testing_support::TempDir;

// The fonts the render tests need come from the fonts-wqy-microhei and
// fonts-dejavu-core packages.
inline const char* const cjkFontPath = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
inline const char* const latinFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

}  // namespace core::testing
