#include "core/render/png_file.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstring>

#include "core/render/sdl_library.h"

namespace core {

PngSaveResult savePng(const Image& image, const std::string& path) {
    const std::string what = "cannot save PNG '" + path + "': ";
    if (path.empty()) return {what + "no file name given"};
    if (image.empty()) return {what + "the image is empty"};
    ImageLibrary library;
    if (!library.ok()) return {what + library.error()};

    // IMG_SavePNG only reads the pixels, the cast drops a const the C API lacks.
    void* pixels = const_cast<std::uint8_t*>(image.bytes().data());
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels, image.width(), image.height(), 32,
                                                              image.width() * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return {what + SDL_GetError()};
    const int status = IMG_SavePNG(surface, path.c_str());
    SDL_FreeSurface(surface);
    if (status != 0) return {what + IMG_GetError()};
    return {};
}

PngLoadResult loadPng(const std::string& path) {
    const std::string what = "cannot load PNG '" + path + "': ";
    if (path.empty()) return {{}, what + "no file name given"};
    ImageLibrary library;
    if (!library.ok()) return {{}, what + library.error()};

    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) return {{}, what + IMG_GetError()};
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) return {{}, what + SDL_GetError()};

    PngLoadResult result;
    result.image = Image(rgba->w, rgba->h);
    if (result.image.empty()) {
        SDL_FreeSurface(rgba);
        return {{}, what + "the image has no pixels"};
    }
    const std::size_t rowBytes = static_cast<std::size_t>(rgba->w) * 4;
    SDL_LockSurface(rgba);
    const auto* source = static_cast<const std::uint8_t*>(rgba->pixels);
    for (int y = 0; y < rgba->h; ++y) {
        std::memcpy(result.image.bytes().data() + static_cast<std::size_t>(y) * rowBytes,
                    source + static_cast<std::size_t>(y) * static_cast<std::size_t>(rgba->pitch), rowBytes);
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return result;
}

}  // namespace core
