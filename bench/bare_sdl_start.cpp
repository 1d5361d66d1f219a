// The cold-start reference: a bare SDL program that does the least a game
// must to show its first frame, and exits. Headless (`bare_sdl_start FILE`)
// it opens the offscreen output the headless game draws into (a software
// renderer on a 540×960 ARGB8888 surface), draws one frame and saves it as
// PNG, as the game's --screenshot does. With `--window` it opens a 540×960
// window with SDL's accelerated (GL) renderer, as the game's window does,
// draws and presents one frame, reads it back (so the frame is really drawn)
// and exits; with a FILE after it, it saves that frame too.
#include <cstdio>
#include <cstring>

#include <SDL.h>
#include <SDL_image.h>

namespace {

constexpr int width = 540, height = 960;

void draw(SDL_Renderer* renderer) {
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, 40, 44, 52, 255);
    SDL_RenderClear(renderer);
    SDL_SetRenderDrawColor(renderer, 230, 120, 40, 255);
    const SDL_Rect column{width / 2 - 40, height / 2, 80, height / 2};
    SDL_RenderFillRect(renderer, &column);
}

int fail(const char* what) {
    std::fprintf(stderr, "bare_sdl_start: %s: %s\n", what, SDL_GetError());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const bool windowed = argc > 1 && std::strcmp(argv[1], "--window") == 0;
    const char* file = argc > (windowed ? 2 : 1) ? argv[windowed ? 2 : 1] : nullptr;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return fail("no surface");
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    if (windowed) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail("no video");
        window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                  SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_SHOWN);
        if (!window) return fail("no window");
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    } else {
        renderer = SDL_CreateSoftwareRenderer(surface);
    }
    if (!renderer) return fail("no renderer");
    draw(renderer);
    if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, surface->pixels, surface->pitch) != 0)
        return fail("cannot read the frame back");
    SDL_RenderPresent(renderer);
    if (file && IMG_SavePNG(surface, file) != 0) return fail("cannot save the frame");
    SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    SDL_FreeSurface(surface);
    SDL_Quit();
    return 0;
}
