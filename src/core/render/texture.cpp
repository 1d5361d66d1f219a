/*
 * Destroys the SDL texture once, whether the device or the destructor releases first.
 */
#include "core/render/texture.h"

#include <SDL2/SDL.h>

namespace core {

Texture::~Texture() { release(); }

void Texture::release() {
    if (sdl_) SDL_DestroyTexture(sdl_);
    sdl_ = nullptr;
    owner_ = nullptr;
}

}  // namespace core
