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

}  // namespace core
