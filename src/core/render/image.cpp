/*
 * Stores an image as one packed row-major buffer, four bytes per pixel, and converts float colours
 * to the bytes kept there. The accessors share one index formula and test the range before using
 * it.
 */
#include "core/render/image.h"

#include <algorithm>
#include <cmath>

namespace core {

namespace {
std::uint8_t toByte(float channel) {
    // Above zero it rounds to nearest: 0.5 gives 127.5, which becomes 128.
    if (!(channel > 0)) return 0;  // also catches NaN
    if (channel >= 1) return 255;
    return static_cast<std::uint8_t>(std::lround(channel * 255.0f));
}
}  // namespace

Rgba8 toRgba8(Color color) {
    return {toByte(color.r), toByte(color.g), toByte(color.b), toByte(color.a)};
}

Image::Image(int width, int height, Rgba8 fill)
    : width_(std::max(width, 0)), height_(std::max(height, 0)) {
    // One zero side zeroes both, so a 5 by 0 request reports width 0.
    if (width_ == 0 || height_ == 0) {
        width_ = height_ = 0;
        return;
    }
    bytes_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4);
    for (std::size_t i = 0; i < bytes_.size(); i += 4) {
        bytes_[i] = fill.r;
        bytes_[i + 1] = fill.g;
        bytes_[i + 2] = fill.b;
        bytes_[i + 3] = fill.a;
    }
}

Rgba8 Image::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
    // With width 10, pixel (3, 2) is number 23 and starts at byte 92.
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 4;
    return {bytes_[i], bytes_[i + 1], bytes_[i + 2], bytes_[i + 3]};
}

void Image::set(int x, int y, Rgba8 pixel) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 4;
    bytes_[i] = pixel.r;
    bytes_[i + 1] = pixel.g;
    bytes_[i + 2] = pixel.b;
    bytes_[i + 3] = pixel.a;
}

}  // namespace core
