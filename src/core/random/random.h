// Random: the engine's one shared uniform generator, seedable so that a
// headless run with a seed is reproducible. Its algorithm is fixed (32-bit
// Mersenne Twister with our own conversions) so results do not depend on the
// standard library's distributions.
#pragma once

#include <cstdint>
#include <random>

namespace core {

class Random {
public:
    explicit Random(std::uint32_t seed = 5489u) : gen_(seed) {}
    void seed(std::uint32_t seed) { gen_.seed(seed); }

    // A real in [0, 1).
    float value() { return static_cast<float>(gen_() >> 8) * (1.0f / 16777216.0f); }
    // A real in [min, max], both ends included.
    float range(float min, float max) {
        const float r = static_cast<float>(gen_() >> 8) * (1.0f / 16777215.0f);
        return min + (max - min) * r;
    }
    // A whole number in [min, maxExclusive); min when the range is empty.
    int range(int min, int maxExclusive) {
        if (maxExclusive <= min) return min;
        const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - min);
        return static_cast<int>(min + static_cast<std::int64_t>((static_cast<std::uint64_t>(gen_()) * span) >> 32));
    }
    std::uint32_t next() { return gen_(); }

private:
    std::mt19937 gen_;
};

}  // namespace core
