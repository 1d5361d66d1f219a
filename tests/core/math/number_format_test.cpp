/*
 * Checks that formatInt writes plain decimal digits and formatReal rounds to seven significant
 * digits.
 */
#include <gtest/gtest.h>

#include "core/math/number_format.h"

TEST(NumberFormat, IntsInPlainDigitsRealsInShortGeneralForm) {
    EXPECT_EQ(core::formatInt(-1234), "-1234");
    EXPECT_EQ(core::formatInt(0), "0");
    struct Case {
        float value;
        const char* shown;
    };
    // 0.7f - 0.3f is slightly below 0.4 as a float; rounding yields "0.4".
    for (const Case& c : {Case{12.0f, "12"}, Case{2.5f, "2.5"}, Case{0.3f, "0.3"}, Case{0.7f - 0.3f, "0.4"},
                          Case{1234567.0f, "1234567"}, Case{12345678.0f, "1.234568e+07"}, Case{-3.0f, "-3"}})
        EXPECT_EQ(core::formatReal(c.value), c.shown) << c.value;
}
