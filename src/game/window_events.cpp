/*
 * Carries the window's events into the engine and the UI. Callbacks set on the event pump pass on
 * pointers, focus and resizes, and a recorder, when set, notes pointer events and focus changes
 * before they take effect. A frame calls either the full pump or the quit-only one, and both lay
 * out again when the output size differs from the one last laid out.
 */
#include "game/window_events.h"

#include <string>

#include <SDL.h>

#include "core/kernel/engine.h"
#include "core/input/input_recording.h"
#include "core/render/render_device.h"
#include "core/render/render_system.h"
#include "core/ui/ui_system.h"

namespace Pillarleap {

WindowEvents::WindowEvents(core::Engine& engine, bool gamepads)
    : engine_(engine),
      device_(engine.system<core::RenderSystem>()->device()),
      ui_(engine.system<core::UiSystem>()),
      pump_(engine.input()),
      gamepadsWanted_(gamepads) {
    device_.keepWindowShape();
    layout();
    // These callbacks hold `this`, so the object must stay at its address while the pump can call
    // them.
    pump_.onResize = [this](int, int) {
        device_.keepWindowShape();
        layout();
    };
    pump_.onFocusLost = [this] { focus(false); };
    pump_.onFocusGained = [this] { focus(true); };
    pump_.onPointer = [this](const core::PointerEvent& p) {
        // Without a UI system a pointer event is neither delivered nor recorded.
        if (!ui_) return;
        using Kind = core::RecordedInput::Kind;
        const Kind kind = p.phase == core::PointerPhase::Down ? Kind::PointerDown
                          : p.phase == core::PointerPhase::Move ? Kind::PointerMove
                                                                : Kind::PointerUp;
        if (recorder_) recorder_->pointer(kind, p.id, p.pixel);
        switch (p.phase) {
            case core::PointerPhase::Down: ui_->pointerDown(p.id, p.pixel); break;
            case core::PointerPhase::Move: ui_->pointerMove(p.id, p.pixel); break;
            case core::PointerPhase::Up: ui_->pointerUp(p.id, p.pixel); break;
        }
    };
}

bool WindowEvents::startGamepads() {
    // After a failed try both flags are false, so later calls return false without a second
    // warning.
    if (!gamepadsWanted_ || gamepadsStarted_) return gamepadsStarted_;
    gamepadsWanted_ = false;  // one try: a failure is said once
    if (!pump_.enableGamepads()) {
        engine_.log().warning(std::string("Gamepads are not available (") + SDL_GetError() + "); keys, mouse and touch still play");
        return false;
    }
    gamepadsStarted_ = true;
    return true;
}

bool WindowEvents::pump() {
    const bool open = pump_.pump();
    if (device_.outputSize() != laidOut_) layout();
    return open;
}

bool WindowEvents::pumpQuitOnly() {
    SDL_Event e;
    bool open = true;
    // Empties the queue even after a quit; live keys and pointers are dropped so they cannot mix
    // with the replayed input.
    while (SDL_PollEvent(&e))
        if (e.type == SDL_QUIT) open = false;
    if (device_.outputSize() != laidOut_) layout();
    return open;
}

void WindowEvents::layout() {
    laidOut_ = device_.outputSize();
    pump_.setOutputSize(laidOut_.width, laidOut_.height);
    pump_.setPixelScale(device_.pixelScale());
    if (ui_) ui_->setOutputSize(laidOut_.width, laidOut_.height);
}

void WindowEvents::focus(bool focused) {
    // Compared before the engine is told, so a repeated report of the same focus is not recorded.
    if (recorder_ && focused != engine_.applicationFocused()) recorder_->focus(focused);
    engine_.setApplicationFocus(focused);
}

}  // namespace Pillarleap
