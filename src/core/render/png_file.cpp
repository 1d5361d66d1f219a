#include "core/render/png_file.h"

#include <SDL2/SDL.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>


namespace core {

namespace {

// Why libpng gave up on a file.
struct PngMessage {
    char text[256] = {};
};

// libpng reports an error by calling this and never returning; the message
// is kept for the caller and the read or write is abandoned through its jump
// buffer.
void onPngError(png_structp png, png_const_charp message) {
    if (auto* kept = static_cast<PngMessage*>(png_get_error_ptr(png))) {
        std::snprintf(kept->text, sizeof kept->text, "%s", message ? message : "libpng failed");
    }
    png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

// The file is written through SDL's file API, as every file of the program is.
void onPngWrite(png_structp png, png_bytep data, png_size_t size) {
    auto* file = static_cast<SDL_RWops*>(png_get_io_ptr(png));
    if (SDL_RWwrite(file, data, 1, size) != size) png_error(png, SDL_GetError());
}

void onPngFlush(png_structp) {}

// Writes `rows` (RGBA, 8 bits a channel) to `file`. Holds nothing that needs
// a destructor, since libpng leaves it by a long jump on failure.
bool writePngRows(SDL_RWops* file, png_uint_32 width, png_uint_32 height, png_bytepp rows, PngMessage& failure) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, onPngError, onPngWarning);
    if (!png) {
        std::snprintf(failure.text, sizeof failure.text, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(failure.text, sizeof failure.text, "out of memory");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, file, onPngWrite, onPngFlush);
    // Screenshots are for looking at and comparing, not for shipping: the
    // fastest compression, and the one row filter that suits drawn frames
    // (flat colour runs) without trying every filter on every row.
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
                 PNG_FILTER_TYPE_BASE);
    png_set_rows(png, info, rows);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// The part of a PNG in memory still to read.
struct PngBytes {
    const char* next;
    std::size_t left;
};

void onPngRead(png_structp png, png_bytep data, png_size_t size) {
    auto* state = static_cast<PngBytes*>(png_get_io_ptr(png));
    if (size > state->left) png_error(png, "the file ends early");
    std::memcpy(data, state->next, size);
    state->next += size;
    state->left -= size;
}

// Decodes the whole picture into `rows` (RGBA, 8 bits a channel, `width` by
// `height` as the header declared), straight from the file's bytes: every
// colour type and depth is widened or narrowed to that, as SDL_image does
// (palette and grey expanded, a transparent colour made alpha, 16 bits cut
// to 8, no gamma applied). Holds nothing that needs a destructor, since
// libpng leaves it by a long jump on failure.
bool readPngRows(PngBytes& bytes, png_uint_32 width, png_uint_32 height, png_bytepp rows, PngMessage& failure) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, onPngError, onPngWarning);
    if (!png) {
        std::snprintf(failure.text, sizeof failure.text, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::snprintf(failure.text, sizeof failure.text, "out of memory");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &bytes, onPngRead);
    // The chunks' own checksums still guard every byte of the picture data;
    // zlib's second checksum over the same bytes would only repeat them.
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    png_read_info(png, info);
    if (png_get_image_width(png, info) != width || png_get_image_height(png, info) != height)
        png_error(png, "the image header changed size");
    const int colourType = png_get_color_type(png, info);
    png_set_strip_16(png);
    png_set_packing(png);
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);  // no effect once there is an alpha channel
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(width) * 4)
        png_error(png, "the picture does not convert to 8-bit RGBA");
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

PngSaveResult savePng(const Image& image, const std::string& path) {
    const std::string what = "cannot save PNG '" + path + "': ";
    if (path.empty()) return {what + "no file name given"};
    if (image.empty()) return {what + "the image is empty"};

    std::vector<png_bytep> rows(static_cast<std::size_t>(image.height()));
    const std::size_t rowBytes = static_cast<std::size_t>(image.width()) * 4;
    // libpng only reads the rows; the cast drops a const its API lacks.
    auto* pixels = const_cast<std::uint8_t*>(image.bytes().data());
    for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = pixels + y * rowBytes;

    SDL_RWops* file = SDL_RWFromFile(path.c_str(), "wb");
    if (!file) return {what + SDL_GetError()};
    PngMessage failure;
    const bool written = writePngRows(file, static_cast<png_uint_32>(image.width()),
                                      static_cast<png_uint_32>(image.height()), rows.data(), failure);
    const bool closed = SDL_RWclose(file) == 0;
    if (written && closed) return {};
    const std::string why = written ? std::string(SDL_GetError()) : std::string(failure.text);
    std::remove(path.c_str());
    return {what + why};
}

PngLoadResult loadPng(const std::string& path) {
    const std::string what = "cannot load PNG '" + path + "': ";
    if (path.empty()) return {{}, what + "no file name given"};
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    if (!rw) return {{}, what + SDL_GetError()};
    const Sint64 size = SDL_RWsize(rw);
    if (size < 0 || size > std::int64_t{256} << 20) {
        SDL_RWclose(rw);
        return {{}, what + "not a readable file of a sensible size"};
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    const std::size_t got = size > 0 ? SDL_RWread(rw, bytes.data(), 1, bytes.size()) : 0;
    SDL_RWclose(rw);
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
    if (!withinPictureCaps(header)) {
        return {{}, what + "refused: it announces " + std::to_string(header.width) + "x" + std::to_string(header.height) +
                        " pixels, past the cap of " + std::to_string(maxPictureSide) + " a side and " +
                        std::to_string(maxPicturePixels) + " in all"};
    }
    PngBytes input{bytes.data(), bytes.size()};
    PngMessage failure;
    PngLoadResult result;
    result.image = Image(header.width, header.height);
    if (result.image.empty()) return {{}, what + "the image has no pixels"};
    std::vector<png_bytep> rows(static_cast<std::size_t>(header.height));
    const std::size_t rowBytes = static_cast<std::size_t>(header.width) * 4;
    for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = result.image.bytes().data() + y * rowBytes;
    if (!readPngRows(input, static_cast<png_uint_32>(header.width), static_cast<png_uint_32>(header.height), rows.data(),
                     failure))
        return {{}, what + failure.text};
    return result;
}

namespace {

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
    if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) return false;
    if (!allowedDepth(colourType, depth) || compression != 0 || filter != 0 || interlace > 1) return false;
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    return true;
}

}  // namespace core
