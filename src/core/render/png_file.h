// PNG files to and from Images: read with libpng straight into the Image's
// pixels (no intermediate surfaces: decoding the first frame's pictures is a
// large part of a start), written at zlib's fastest level in strips
// compressed on several threads at once (a screenshot is a tool for
// developers, and its encoding was most of a one-frame run's time). Failures
// come back as a message naming the file and the cause, never as an
// exception or a crash, so a screenshot to a read-only folder costs the
// player nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/render/image.h"

namespace core {

struct PngSaveResult {
    std::string error;  // empty on success
    bool ok() const { return error.empty(); }
};

struct PngLoadResult {
    Image image;        // converted to RGBA whatever the file's own format
    std::string error;  // empty on success
    bool ok() const { return error.empty(); }
};

// A picture may announce at most this many pixels a side and in all; past
// that it is refused before decoding (a huge header would otherwise make the
// decoder allocate gigabytes, or fail inside libpng).
inline constexpr int maxPictureSide = 8192;
inline constexpr std::int64_t maxPicturePixels = std::int64_t{4096} * 4096;

PngSaveResult savePng(const Image& image, const std::string& path);
// Decodes PNG bytes; `label` names them in errors. Anything but a PNG with a
// sound header within the caps above is refused.
PngLoadResult decodePng(std::string_view bytes, const std::string& label);
// Reads a picture this program wrote itself (a screenshot) and decodes it.
// Game data never comes this way: it is read through DataFiles.
PngLoadResult loadPng(const std::string& path);

// The pixel size a PNG file declares, read from its first 33 bytes.
struct PngHeader {
    int width = 0;
    int height = 0;
};
// True, with `out` filled, when `bytes` start with the PNG signature and a
// well-formed image header whose checksum matches: bytes that decodePng can
// then be expected to decode to that size (if within the caps). False for
// anything else (another format, damaged or truncated header), without
// saying why: decodePng gives the reason. Touches no SDL state.
bool readPngHeader(std::string_view bytes, PngHeader& out);
// Whether a picture of the header's size is within the caps above.
constexpr bool withinPictureCaps(const PngHeader& h) {
    return h.width <= maxPictureSide && h.height <= maxPictureSide &&
           std::int64_t{h.width} * h.height <= maxPicturePixels;
}

}  // namespace core
