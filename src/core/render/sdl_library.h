// Scoped uses of the SDL add-on libraries. SDL_ttf and SDL_image keep
// process-wide state, and IMG_Quit tears everything down at once, so each
// device or font holds one of these instead of calling Init/Quit itself:
// the library is set up by the first holder and shut down after the last,
// which lets two engines live in one process.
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

class ImageLibrary {
public:
    ImageLibrary();
    ~ImageLibrary();
    ImageLibrary(const ImageLibrary&) = delete;
    ImageLibrary& operator=(const ImageLibrary&) = delete;

    // False when PNG support could not be set up; `error()` then says why.
    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }

private:
    bool ok_ = false;
    std::string error_;
};

}  // namespace core
