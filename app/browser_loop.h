// The frame loop of the game in a web page: the browser, not the game, owns
// the page's thread, so the game hands it one frame at a time.
#pragma once

#include <functional>

namespace app {

// Calls `frame` once per animation frame of the page (the display's own
// rate: game time still advances by the engine's fixed step, so a 120 Hz
// screen plays the same game as a 60 Hz one) until it returns false.
// Does not return: the caller's stack, and everything `frame` refers to,
// stay alive while the page runs. Only in the web build.
[[noreturn]] void runInBrowser(std::function<bool()> frame);

}  // namespace app
