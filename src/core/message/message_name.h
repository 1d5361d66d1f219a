// Message names as dispatch sees them: the hash operations are found by, the
// equality check that confirms a hit, and the packed form a repeated message
// is recognised by.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace core {

// The hash named-message lookup keys on. Message names are short, so a few
// word reads and multiplies inlined into the lookup do, where StringHash is
// a library call.
inline std::uint64_t messageHash(std::string_view s) noexcept {
    constexpr std::uint64_t k = 0x9E3779B97F4A7C15ull;
    const char* p = s.data();
    std::size_t n = s.size();
    std::uint64_t h = (n + 1) * k;
    for (; n > 8; p += 8, n -= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        h = (h ^ w) * k;
        h ^= h >> 29;
    }
    std::uint64_t w = 0;
    if (n >= 4) {
        std::uint32_t lo, hi;
        std::memcpy(&hi, p, 4);
        std::memcpy(&lo, p + n - 4, 4);
        w = (std::uint64_t{hi} << 32) | lo;
    } else if (n > 0) {
        w = (std::uint64_t{static_cast<unsigned char>(p[0])} << 16) |
            (std::uint64_t{static_cast<unsigned char>(p[n / 2])} << 8) | static_cast<unsigned char>(p[n - 1]);
    }
    h = (h ^ w) * k;
    return h ^ (h >> 32);
}

// Whether two message names are the same, inlined for the same reason: a
// memcmp call costs more than the few word compares a short name needs.
inline bool sameMessageName(std::string_view a, std::string_view b) noexcept {
    const std::size_t n = a.size();
    if (n != b.size()) return false;
    const char* p = a.data();
    const char* q = b.data();
    if (n >= 8) {
        std::uint64_t x, y;
        for (std::size_t i = 0; i + 8 < n; i += 8) {
            std::memcpy(&x, p + i, 8);
            std::memcpy(&y, q + i, 8);
            if (x != y) return false;
        }
        std::memcpy(&x, p + n - 8, 8);
        std::memcpy(&y, q + n - 8, 8);
        return x == y;
    }
    if (n >= 4) {
        std::uint32_t x0, y0, x1, y1;
        std::memcpy(&x0, p, 4);
        std::memcpy(&y0, q, 4);
        std::memcpy(&x1, p + n - 4, 4);
        std::memcpy(&y1, q + n - 4, 4);
        return x0 == y0 && x1 == y1;
    }
    // Up to three bytes: the first, middle and last are all of them.
    return n == 0 || (p[0] == q[0] && p[n / 2] == q[n / 2] && p[n - 1] == q[n - 1]);
}

// A name of at most packedNameMax bytes as two words that, with its length,
// determine it: equal lengths and packs mean equal names. Reads only the
// name's own bytes.
struct PackedName {
    std::uint64_t head = 0, tail = 0;
    friend bool operator==(const PackedName&, const PackedName&) = default;
};
inline constexpr std::size_t packedNameMax = 16;

inline PackedName packMessageName(std::string_view s) noexcept {
    const char* p = s.data();
    const std::size_t n = s.size();
    PackedName packed;
    if (n >= 8) {  // the first and last eight bytes overlap up to sixteen
        std::memcpy(&packed.head, p, 8);
        std::memcpy(&packed.tail, p + n - 8, 8);
    } else if (n >= 4) {
        std::uint32_t head, tail;
        std::memcpy(&head, p, 4);
        std::memcpy(&tail, p + n - 4, 4);
        packed = {head, tail};
    } else if (n > 0) {
        packed.head = (std::uint64_t{static_cast<unsigned char>(p[0])} << 16) |
                      (std::uint64_t{static_cast<unsigned char>(p[n / 2])} << 8) |
                      static_cast<unsigned char>(p[n - 1]);
    }
    return packed;
}

}  // namespace core
