// Shared checks of the UI tests: a pixel rectangle printed, and compared
// within a tolerance with what was expected.
#pragma once

#include <cmath>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "core/render/rect.h"

namespace ui_testing {

inline std::string show(const core::Rect& r) {
    std::ostringstream os;
    os << "Rect{" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << "}";
    return os.str();
}

inline ::testing::AssertionResult rectNear(const core::Rect& actual, const core::Rect& expected,
                                           float tolerance = 0.05f) {
    if (std::abs(actual.x - expected.x) <= tolerance && std::abs(actual.y - expected.y) <= tolerance &&
        std::abs(actual.w - expected.w) <= tolerance && std::abs(actual.h - expected.h) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected " << show(expected) << ", got " << show(actual);
}

}  // namespace ui_testing
