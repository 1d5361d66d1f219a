#include "browser_loop.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <cstdlib>
#include <utility>

namespace app {

namespace {

std::function<bool()>* current = nullptr;

void onAnimationFrame() {
    if (!(*current)()) {
        emscripten_cancel_main_loop();
        // Tells the page the game has ended (its own message).
        EM_ASM({ if (Module.onGameEnded) Module.onGameEnded(); });
    }
}

}  // namespace

void runInBrowser(std::function<bool()> frame) {
    static std::function<bool()> held;
    held = std::move(frame);
    current = &held;
    // 0 frames a second: requestAnimationFrame. The last argument leaves this
    // call by unwinding to the browser, never returning here.
    emscripten_set_main_loop(onAnimationFrame, 0, 1);
    std::abort();
}

}  // namespace app
#endif
