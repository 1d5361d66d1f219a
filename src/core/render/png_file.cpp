#include "core/render/png_file.h"

#include <SDL2/SDL.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <system_error>
#include <thread>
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

// Screenshots are written here rather than through libpng: a frame is a few
// megabytes, and compressing it on one core is most of a one-frame run's
// time. The rows are cut into strips compressed at once on their own threads,
// each a run of deflate blocks ending on a byte boundary (a sync flush), so
// that laid end to end they make one zlib stream, as a PNG needs; each strip
// goes out as an IDAT chunk of its own. Screenshots are for looking at and
// comparing, not for shipping: the fastest compression, and the one row
// filter that suits drawn frames (flat colour runs, Sub) without trying every
// filter on every row.
struct Strip {
    int firstRow = 0;
    int endRow = 0;
    std::vector<unsigned char> chunk;  // an IDAT chunk, whole: length, type, data, CRC
    uLong adler = 1;                   // of the strip's filtered bytes
    uLong length = 0;                  // their count
    bool ok = false;
};

void putBigEndian32(unsigned char* at, std::uint32_t v) {
    at[0] = static_cast<unsigned char>(v >> 24);
    at[1] = static_cast<unsigned char>(v >> 16);
    at[2] = static_cast<unsigned char>(v >> 8);
    at[3] = static_cast<unsigned char>(v);
}

// A whole chunk of `type` around `data`.
std::vector<unsigned char> pngChunk(const char* type, const unsigned char* data, std::size_t size) {
    std::vector<unsigned char> chunk(size + 12);
    putBigEndian32(chunk.data(), static_cast<std::uint32_t>(size));
    std::memcpy(chunk.data() + 4, type, 4);
    if (size > 0) std::memcpy(chunk.data() + 8, data, size);
    const uLong crc = crc32(crc32(0, nullptr, 0), chunk.data() + 4, static_cast<uInt>(size + 4));
    putBigEndian32(chunk.data() + 8 + size, static_cast<std::uint32_t>(crc));
    return chunk;
}

// Filters and compresses the strip's rows of `image` into its IDAT chunk;
// the last strip of the picture ends the deflate stream.
void compressStripOrThrow(const Image& image, Strip& strip, bool last);

// Compresses one strip, on whichever thread calls it: running out of memory
// marks the strip failed (the picture is not written), never leaves the thread.
void compressStrip(const Image& image, Strip& strip, bool last) {
    try {
        compressStripOrThrow(image, strip, last);
    } catch (const std::exception&) {
        strip.ok = false;
    }
}

void compressStripOrThrow(const Image& image, Strip& strip, bool last) {
    const std::size_t rowBytes = static_cast<std::size_t>(image.width()) * 4;
    z_stream z{};
    if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
    const std::size_t rows = static_cast<std::size_t>(strip.endRow - strip.firstRow);
    // Room for the chunk's length and type first, filled in at the end.
    std::vector<unsigned char> out(8 + deflateBound(&z, static_cast<uLong>(rows * (rowBytes + 1))) + 64);
    z.next_out = out.data() + 8;
    z.avail_out = static_cast<uInt>(out.size() - 8);
    std::vector<unsigned char> filtered(rowBytes + 1);
    filtered[0] = 1;  // Sub: each byte less the one a pixel to its left
    bool ok = true;
    for (int y = strip.firstRow; y < strip.endRow && ok; ++y) {
        const std::uint8_t* row = image.bytes().data() + static_cast<std::size_t>(y) * rowBytes;
        std::memcpy(&filtered[1], row, std::min<std::size_t>(4, rowBytes));
        for (std::size_t i = 4; i < rowBytes; ++i) filtered[1 + i] = static_cast<unsigned char>(row[i] - row[i - 4]);
        strip.adler = adler32(strip.adler, filtered.data(), static_cast<uInt>(filtered.size()));
        strip.length += static_cast<uLong>(filtered.size());
        z.next_in = filtered.data();
        z.avail_in = static_cast<uInt>(filtered.size());
        const bool lastRow = y + 1 == strip.endRow;
        const int flush = !lastRow ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH;
        for (;;) {
            if (z.avail_out == 0) {
                const std::size_t used = out.size();
                out.resize(used * 2);
                z.next_out = out.data() + used;
                z.avail_out = static_cast<uInt>(out.size() - used);
            }
            const int status = deflate(&z, flush);
            if (status == Z_STREAM_ERROR) {
                ok = false;
                break;
            }
            if (z.avail_in == 0 && z.avail_out != 0 && (flush != Z_FINISH || status == Z_STREAM_END)) break;
        }
    }
    const std::size_t size = out.size() - 8 - z.avail_out;
    deflateEnd(&z);
    if (!ok) return;
    out.resize(8 + size + 4);
    putBigEndian32(out.data(), static_cast<std::uint32_t>(size));
    std::memcpy(out.data() + 4, "IDAT", 4);
    const uLong crc = crc32(crc32(0, nullptr, 0), out.data() + 4, static_cast<uInt>(size + 4));
    putBigEndian32(out.data() + 8 + size, static_cast<std::uint32_t>(crc));
    strip.chunk = std::move(out);
    strip.ok = true;
}

// The PNG file of `image` (RGBA, 8 bits a channel) as a list of byte runs to
// write in order, or an empty list when compression failed.
std::vector<std::vector<unsigned char>> encodePng(const Image& image) {
    constexpr int maxStrips = 8, minRowsPerStrip = 64;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const int count = std::clamp(image.height() / minRowsPerStrip, 1, std::min<int>(maxStrips, static_cast<int>(cores)));
    std::vector<Strip> strips(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        strips[static_cast<std::size_t>(i)].firstRow = image.height() * i / count;
        strips[static_cast<std::size_t>(i)].endRow = image.height() * (i + 1) / count;
    }
    std::vector<std::thread> helpers;
    for (int i = 1; i < count; ++i) {
        try {
            helpers.emplace_back(compressStrip, std::cref(image), std::ref(strips[static_cast<std::size_t>(i)]), i + 1 == count);
        } catch (const std::system_error&) {
            // No thread to be had (a process limit): this one does the rest.
            for (int j = i; j < count; ++j) compressStrip(image, strips[static_cast<std::size_t>(j)], j + 1 == count);
            break;
        }
    }
    compressStrip(image, strips[0], count == 1);
    for (auto& t : helpers) t.join();

    std::vector<std::vector<unsigned char>> file;
    const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    file.emplace_back(std::begin(signature), std::end(signature));
    unsigned char header[13] = {};
    putBigEndian32(header, static_cast<std::uint32_t>(image.width()));
    putBigEndian32(header + 4, static_cast<std::uint32_t>(image.height()));
    header[8] = 8;  // bits a channel
    header[9] = 6;  // RGBA; compression, filter method and interlace all 0
    file.push_back(pngChunk("IHDR", header, sizeof header));
    // The zlib stream's header: deflate with a 32 KiB window, fastest level.
    const unsigned char zlibHeader[2] = {0x78, 0x01};
    file.push_back(pngChunk("IDAT", zlibHeader, sizeof zlibHeader));
    uLong adler = adler32(0, nullptr, 0);
    for (Strip& strip : strips) {
        if (!strip.ok) return {};
        adler = adler32_combine(adler, strip.adler, static_cast<z_off_t>(strip.length));
        file.push_back(std::move(strip.chunk));
    }
    unsigned char trailer[4];
    putBigEndian32(trailer, static_cast<std::uint32_t>(adler));
    file.push_back(pngChunk("IDAT", trailer, sizeof trailer));
    file.push_back(pngChunk("IEND", nullptr, 0));
    return file;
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

    const auto pieces = encodePng(image);
    if (pieces.empty()) return {what + "the picture could not be compressed"};
    SDL_RWops* file = SDL_RWFromFile(path.c_str(), "wb");
    if (!file) return {what + SDL_GetError()};
    bool written = true;
    for (const auto& piece : pieces)
        written = written && SDL_RWwrite(file, piece.data(), 1, piece.size()) == piece.size();
    std::string why = written ? "" : SDL_GetError();
    if (SDL_RWclose(file) != 0 && written) why = SDL_GetError();
    if (written && why.empty()) return {};
    std::remove(path.c_str());
    return {what + (why.empty() ? std::string("the file could not be written") : why)};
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
