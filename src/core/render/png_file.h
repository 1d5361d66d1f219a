// PNG files to and from Images, through SDL_image. Failures come back as a
// message naming the file and the cause, never as an exception or a crash,
// so a screenshot to a read-only folder costs the player nothing.
#pragma once

#include <string>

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

PngSaveResult savePng(const Image& image, const std::string& path);
PngLoadResult loadPng(const std::string& path);

// The pixel size a PNG file declares, read from its first 33 bytes.
struct PngHeader {
    int width = 0;
    int height = 0;
};
// True, with `out` filled, when `path` starts with the PNG signature and a
// well-formed image header whose checksum matches: a file that loadPng can
// then be expected to decode to that size. False for anything else (missing,
// another format, damaged or truncated header), without saying why: loadPng
// gives the reason. Touches no SDL state.
bool readPngHeader(const std::string& path, PngHeader& out);

}  // namespace core
