// The desktop tests' fixture: the test play scene with SDL's events wired
// into the game by the session, as the executable wires them (pointers into
// the UI, resizes into the pump and the UI, focus changes into the engine),
// so that hand-made SDL events travel the real road from SDL to the game.
#pragma once

#include <SDL.h>

#include "core/input/sdl_event_pump.h"
#include "core/render/render_system.h"
#include "core/ui/ui_system.h"
#include "game/window_events.h"
#include "play/play_test_scene.h"

namespace desktop_testing {

class DesktopPlay : public play_testing::PlayScene {
public:
    DesktopPlay()
        : PlayScene(true), pump(session->windowEvents()->eventPump()), ui(t->system<core::UiSystem>()) {}

    static SDL_Event windowEvent(Uint8 which) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = which;
        return e;
    }
    static SDL_Event appEvent(Uint32 type) {
        SDL_Event e{};
        e.type = type;
        return e;
    }

    core::SdlEventPump& pump;
    core::UiSystem* ui = nullptr;
};

}  // namespace desktop_testing
