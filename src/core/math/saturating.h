// Saturating arithmetic for totals and counters that outside data or a long
// enough run can push to the edge of an int: they stop at the largest (or
// smallest) int instead of wrapping, which would also be undefined behaviour.
//
//   core::saturatingIncrement(totalPowerups);        // INT_MAX stays INT_MAX
//   continues = core::saturatingAdd(continues, change);
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

namespace core {

inline int saturatingInt(std::int64_t v) {
    return static_cast<int>(
        std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

inline int saturatingAdd(int a, std::int64_t b) {
    // Both within int64 range apart from b near its own limits, which no
    // caller passes; clamp b first so the sum cannot overflow either.
    const std::int64_t bounded =
        std::clamp<std::int64_t>(b, std::numeric_limits<int>::min() * std::int64_t{2},
                                 std::numeric_limits<int>::max() * std::int64_t{2});
    return saturatingInt(std::int64_t{a} + bounded);
}

inline void saturatingIncrement(int& counter) { counter = saturatingAdd(counter, 1); }

}  // namespace core
