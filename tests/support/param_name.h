// PrintedName: names a parameterised test's case by its printed parameter
// (PrintTo or operator<<), made of letters, digits and underscores, so a
// case keeps one readable name from build to build:
//
//   INSTANTIATE_TEST_SUITE_P(, Follow, ::testing::Values(FollowCase{-2, 20}), testing_support::PrintedName{});
//   // "camera at -2" → Follow.Case/camera_at_minus2
//
// An arrow "->" reads "to", a minus sign "minus" and a plus sign "plus"; every other run of
// characters that is not a letter or a digit becomes one underscore. A
// parameter that prints nothing usable is named by its index.
#pragma once

#include <cctype>
#include <string>

#include <gtest/gtest.h>

namespace testing_support {

inline std::string identifierOf(std::string printed) {
    for (std::size_t at = printed.find("->"); at != std::string::npos; at = printed.find("->", at))
        printed.replace(at, 2, " to ");
    std::string out;
    bool gap = false;
    for (const char c : printed) {
        const auto u = static_cast<unsigned char>(c);
        std::string piece;
        if (std::isalnum(u)) piece = std::string(1, c);
        else if (c == '-') piece = "minus";
        else if (c == '+') piece = "plus";
        if (piece.empty()) {
            gap = !out.empty();
            continue;
        }
        if (gap) out += '_';
        gap = false;
        out += piece;
    }
    return out;
}

struct PrintedName {
    template <class Param>
    std::string operator()(const ::testing::TestParamInfo<Param>& info) const {
        const std::string name = identifierOf(::testing::PrintToString(info.param));
        return name.empty() ? "Case" + std::to_string(info.index) : name;
    }
};

}  // namespace testing_support
