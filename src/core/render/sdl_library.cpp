#include "core/render/sdl_library.h"

#include <SDL2/SDL_ttf.h>

namespace core {

// TTF_Init/TTF_Quit are counted by SDL_ttf itself (TTF_WasInit reports the count).
TtfLibrary::TtfLibrary() {
    ok_ = TTF_Init() == 0;
    if (!ok_) error_ = std::string("cannot start SDL_ttf: ") + TTF_GetError();
}

TtfLibrary::~TtfLibrary() {
    if (ok_) TTF_Quit();
}

}  // namespace core
