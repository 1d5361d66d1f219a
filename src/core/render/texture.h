// Texture: an image uploaded to one render device, drawn by that device only.
//
// Textures are shared (std::shared_ptr) between the sprites that show them.
// The device owns the underlying SDL texture: when the device goes away every
// texture it made is released with it, and a Texture still held elsewhere
// then reads as not valid and draws nothing instead of touching freed memory.
#pragma once

#include <memory>

struct SDL_Texture;

namespace core {

class RenderDevice;

// Shared from this so the device can hold its own derived copies of a
// texture for exactly as long as the texture lives.
class Texture : public std::enable_shared_from_this<Texture> {
public:
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Size in texels; stays readable after the device is gone.
    int width() const { return width_; }
    int height() const { return height_; }
    // False once the device that made it has been destroyed.
    bool valid() const { return sdl_ != nullptr; }
    // True for the device that made it (textures never cross devices).
    bool belongsTo(const RenderDevice& device) const { return owner_ == &device; }

private:
    friend class RenderDevice;
    Texture(SDL_Texture* sdl, int width, int height, const RenderDevice* owner)
        : sdl_(sdl), width_(width), height_(height), owner_(owner) {}
    // Called by the device just before it destroys its renderer.
    void release();

    SDL_Texture* sdl_;
    int width_;
    int height_;
    const RenderDevice* owner_;
    // Every texel fully opaque: drawn untinted in alpha, it may replace what
    // is beneath instead of blending with it (the same pixels, less work).
    bool opaque_ = false;
    // The part of the texture that is not wholly transparent, with one texel
    // of margin for linear filtering; empty when every texel is. A GPU
    // renderer draws only this part of a copy: a hill layer is two-thirds
    // empty sky, and each fragment of it costs a phone's fill rate. Known
    // only for pictures the device was given as pixels (text is not cut).
    bool visibleKnown_ = false;
    int visibleX_ = 0, visibleY_ = 0, visibleW_ = 0, visibleH_ = 0;
};

}  // namespace core
