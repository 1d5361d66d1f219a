// The frame loop of the game in a web page: the browser, not the game, owns
// the page's thread, so the game hands it one frame at a time.
#pragma once

#include <functional>

namespace core {
class Engine;
}

namespace app {

// Calls `frame` once per animation frame of the page (the display's own
// rate: game time still advances by the engine's fixed step, so a 120 Hz
// screen plays the same game as a 60 Hz one) until it returns false.
// Does not return: the caller's stack, and everything `frame` refers to,
// stay alive while the page runs. Only in the web build.
[[noreturn]] void runInBrowser(std::function<bool()> frame);

// Lets the page ask what the game shows (Module.pillarleapState(): the
// scene, the running score, frames drawn) and what the store holds
// (Module.pillarleapStored(key)), for its tests and its own messages.
// `engine` must outlive the page's questions. Nothing outside the web build.
void answerPage(core::Engine& engine);

}  // namespace app
