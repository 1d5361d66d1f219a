#include "core/render/sdl_library.h"

#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>

#include <mutex>

namespace core {

namespace {
// SDL_image's own state is process-wide and not counted, so the count that
// mirrors it has to be process-wide too.
struct ImageUsers {
    std::mutex mutex;
    int count = 0;
};

ImageUsers& imageUsers() {
    static ImageUsers users;
    return users;
}
}  // namespace

// TTF_Init/TTF_Quit are counted by SDL_ttf itself (TTF_WasInit reports the count).
TtfLibrary::TtfLibrary() {
    ok_ = TTF_Init() == 0;
    if (!ok_) error_ = std::string("cannot start SDL_ttf: ") + TTF_GetError();
}

TtfLibrary::~TtfLibrary() {
    if (ok_) TTF_Quit();
}

ImageLibrary::ImageLibrary() {
    auto& users = imageUsers();
    std::lock_guard lock(users.mutex);
    ok_ = (IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) != 0;
    if (!ok_) {
        error_ = std::string("cannot start SDL_image PNG support: ") + IMG_GetError();
        return;
    }
    ++users.count;
}

ImageLibrary::~ImageLibrary() {
    if (!ok_) return;
    auto& users = imageUsers();
    std::lock_guard lock(users.mutex);
    if (--users.count == 0) IMG_Quit();
}

}  // namespace core
