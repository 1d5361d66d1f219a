/*
 * Moves pictures between Image objects in memory and PNG files through SDL and SDL_image. Loading
 * runs in one chain: loadPng reads the file into a byte string, decodePng checks the header and
 * the size caps before the decoder sees the data, and the decoded surface is converted to RGBA and
 * copied into the result. Saving wraps the Image's own pixels in a surface without copying them.
 * Each failing step returns at once with a message built on the prefix `what`, after releasing
 * what it had opened.
 */
#include "core/render/png_file.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <array>
#include <cstdint>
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
    // The surface borrows the image's memory: SDL_FreeSurface leaves pixels handed in this way
    // alone, so the Image stays their owner and must outlive the surface.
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
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    if (!rw) return {{}, what + SDL_GetError()};
    const Sint64 size = SDL_RWsize(rw);
    // SDL_RWsize is negative when the size cannot be told. The upper limit is 268,435,456 bytes,
    // which also keeps the later cast to int in decodePng within range.
    if (size < 0 || size > std::int64_t{256} << 20) {
        SDL_RWclose(rw);
        return {{}, what + "not a readable file of a sensible size"};
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    const std::size_t got = size > 0 ? SDL_RWread(rw, bytes.data(), 1, bytes.size()) : 0;
    SDL_RWclose(rw);
    // A short read leaves fewer bytes than announced; cutting the string keeps the zero padding
    // from being taken for file data.
    bytes.resize(got);
    return decodePng(bytes, path);
}

PngLoadResult decodePng(std::string_view bytes, const std::string& label) {
    const std::string what = "cannot load PNG '" + label + "': ";
    PngHeader header;
    if (!readPngHeader(bytes, header)) {
        if (bytes.empty()) return {{}, what + "the file is empty"};
        return {{}, what + "not a PNG picture (no valid PNG signature and image header)"};
    }
    // 8192x2048 is exactly 16,777,216 pixels and passes; 8192x4096 has allowed sides but too many
    // pixels in all.
    if (!withinPictureCaps(header)) {
        return {{}, what + "refused: it announces " + std::to_string(header.width) + "x" + std::to_string(header.height) +
                        " pixels, past the cap of " + std::to_string(maxPictureSide) + " a side and " +
                        std::to_string(maxPicturePixels) + " in all"};
    }
    ImageLibrary library;
    if (!library.ok()) return {{}, what + library.error()};

    // SDL reads the caller's bytes in place, so the view has to stay valid until the decoder
    // returns.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return {{}, what + SDL_GetError()};
    // The 1 hands `rw` over: SDL_image closes it on success and on failure, so it must not be
    // closed here again.
    SDL_Surface* loaded = IMG_LoadTyped_RW(rw, 1, "PNG");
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
    // Rows go one at a time because a surface may pad them: its pitch can exceed the width * 4
    // bytes that the Image keeps per row.
    for (int y = 0; y < rgba->h; ++y) {
        std::memcpy(result.image.bytes().data() + static_cast<std::size_t>(y) * rowBytes,
                    source + static_cast<std::size_t>(y) * static_cast<std::size_t>(rgba->pitch), rowBytes);
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return result;
}

namespace {

// Each byte is widened before its shift, as a byte of 0x80 or more shifted by 24 would overflow a
// signed int. The bytes 0, 0, 1, 0 give 256.
std::uint32_t bigEndian32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}

// The bit depths the PNG format allows for each colour type.
bool allowedDepth(unsigned colourType, unsigned depth) {
    switch (colourType) {
        case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
        case 2:
        case 4:
        case 6: return depth == 8 || depth == 16;
        default: return false;
    }
}

}  // namespace

bool readPngHeader(std::string_view bytes, PngHeader& out) {
    // Signature (8), then the IHDR chunk: length (4), type (4), 13 bytes of data, CRC (4).
    constexpr std::size_t headerBytes = 33;
    constexpr std::array<unsigned char, 8> signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() < headerBytes) return false;
    std::array<unsigned char, headerBytes> h{};
    std::memcpy(h.data(), bytes.data(), h.size());
    if (!std::equal(signature.begin(), signature.end(), h.begin())) return false;
    if (bigEndian32(&h[8]) != 13 || std::memcmp(&h[12], "IHDR", 4) != 0) return false;
    // The CRC covers the chunk type and its data.
    if (SDL_crc32(0, &h[12], 17) != bigEndian32(&h[29])) return false;
    const std::uint32_t width = bigEndian32(&h[16]);
    const std::uint32_t height = bigEndian32(&h[20]);
    const unsigned depth = h[24], colourType = h[25], compression = h[26], filter = h[27], interlace = h[28];
    // The upper bound makes the two casts to int below lossless.
    if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) return false;
    if (!allowedDepth(colourType, depth) || compression != 0 || filter != 0 || interlace > 1) return false;
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    return true;
}

}  // namespace core
