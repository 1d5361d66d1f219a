// FNV-1a, 64 bits: the one hash of names and data versions. A short loop a
// compiler runs at compile time for a literal, and fed piece by piece where
// a whole tree of files is hashed.
//
//   constexpr std::uint64_t h = Fnv1a64::of("Jump");
//   Fnv1a64 files; files.add(path); files.add(size); files.add(bytes);
#pragma once

#include <cstdint>
#include <string_view>

namespace core {

class Fnv1a64 {
public:
    static constexpr std::uint64_t offsetBasis = 14695981039346656037ull;  // 0xcbf29ce484222325
    static constexpr std::uint64_t prime = 1099511628211ull;                // 0x100000001b3

    static constexpr std::uint64_t of(std::string_view bytes) {
        Fnv1a64 h;
        h.add(bytes);
        return h.value();
    }

    constexpr void add(std::string_view bytes) {
        for (char c : bytes) addByte(static_cast<unsigned char>(c));
    }
    // The eight bytes of `n`, lowest first.
    constexpr void add(std::uint64_t n) {
        for (int i = 0; i < 8; ++i) addByte(static_cast<unsigned char>(n >> (8 * i)));
    }
    constexpr std::uint64_t value() const { return hash_; }

private:
    constexpr void addByte(unsigned char c) {
        hash_ ^= c;
        hash_ *= prime;
    }

    std::uint64_t hash_ = offsetBasis;
};

// The published test vectors of FNV-1a 64.
static_assert(Fnv1a64::of("") == 0xcbf29ce484222325ull);
static_assert(Fnv1a64::of("a") == 0xaf63dc4c8601ec8cull);
static_assert(Fnv1a64::of("foobar") == 0x85944171f73967e8ull);

}  // namespace core
