// The desktop tests' fixture: the test play scene with SDL's event pump wired
// into the engine the way the executable wires it (pointers into the UI,
// resizes into the pump and the UI, focus changes into the engine), so that
// hand-made SDL events travel the real road from SDL to the game.
#pragma once

#include <SDL.h>

#include "core/input/sdl_event_pump.h"
#include "core/render/render_system.h"
#include "core/ui/ui_system.h"
#include "play/play_test_scene.h"

namespace desktop_testing {

class DesktopPlay : public play_testing::PlayScene {
public:
    DesktopPlay() : pump(t->input()) {
        core::Engine& e = t.engine();
        ui = e.system<core::UiSystem>();
        const core::PixelSize size = e.system<core::RenderSystem>()->device().outputSize();
        pump.setOutputSize(size.width, size.height);
        ui->setOutputSize(size.width, size.height);
        pump.onPointer = [this](const core::PointerEvent& p) {
            switch (p.phase) {
                case core::PointerPhase::Down: ui->pointerDown(p.id, p.pixel); break;
                case core::PointerPhase::Move: ui->pointerMove(p.id, p.pixel); break;
                case core::PointerPhase::Up: ui->pointerUp(p.id, p.pixel); break;
            }
        };
        pump.onFocusLost = [&e] { e.setApplicationFocus(false); };
        pump.onFocusGained = [&e] { e.setApplicationFocus(true); };
    }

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

    core::SdlEventPump pump;
    core::UiSystem* ui = nullptr;
};

}  // namespace desktop_testing
