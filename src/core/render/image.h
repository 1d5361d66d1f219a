// Image: RGBA pixels in memory, 8 bits per channel, rows top to bottom with
// no padding. It is what the game's generated art is drawn into, what a
// screenshot reads back, and what PNG files load to and save from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/math/vec.h"

namespace core {

struct Rgba8 {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    friend constexpr bool operator==(Rgba8, Rgba8) = default;
};

// Rounds a 0..1 colour to bytes, clamping out-of-range channels.
Rgba8 toRgba8(Color color);

class Image {
public:
    Image() = default;
    // A width x height image filled with `fill`; negative sizes give an empty image.
    Image(int width, int height, Rgba8 fill = {});

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return width_ == 0 || height_ == 0; }

    // Out-of-range reads return transparent black; out-of-range writes are ignored,
    // so shape generators need not clip.
    Rgba8 at(int x, int y) const;
    void set(int x, int y, Rgba8 pixel);

    // width * height * 4 bytes in R, G, B, A order.
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    std::vector<std::uint8_t>& bytes() { return bytes_; }

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> bytes_;
};

}  // namespace core
