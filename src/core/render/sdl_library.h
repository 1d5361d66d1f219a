// Scoped use of SDL_ttf. It keeps process-wide state, so each device or
// font holds one of these instead of calling Init/Quit itself: the library
// is set up by the first holder and shut down after the last, which lets two
// engines live in one process. (Pictures are read with libpng directly: the
// game does not load SDL_image, nor the decoders it brings, at all.)
#pragma once

#include <string>

namespace core {

class TtfLibrary {
public:
    TtfLibrary();
    ~TtfLibrary();
    TtfLibrary(const TtfLibrary&) = delete;
    TtfLibrary& operator=(const TtfLibrary&) = delete;

    // False when TTF_Init failed; `error()` then says why.
    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }

private:
    bool ok_ = false;
    std::string error_;
};

}  // namespace core
