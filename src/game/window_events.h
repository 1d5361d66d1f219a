// WindowEvents: the road from SDL's event queue into the game. The event
// pump turns keys, pad buttons and touches into the input map's buttons;
// this class wires what else it reads: pointers into the UI (and into a
// recording being made), focus changes into the engine (and the recording),
// and the output's size into the pump and the UI, read again every frame
// because a window can change size with no event said of it (fullscreen
// where no window manager resized it).
#pragma once

#include <memory>

#include "core/input/sdl_event_pump.h"
#include "core/render/rect.h"

namespace core {
class Engine;
class InputRecorder;
class RenderDevice;
class UiSystem;
}  // namespace core

namespace Pillarleap {

class WindowEvents {
public:
    // `recorder` (may be null, may be set later) hears every pointer and
    // focus change the game does. With `gamepads`, pads are opened once
    // startGamepads() is called (a failure is logged and keys, mouse and
    // touch still play).
    WindowEvents(core::Engine& engine, bool gamepads);
    WindowEvents(const WindowEvents&) = delete;
    WindowEvents& operator=(const WindowEvents&) = delete;

    void setRecorder(core::InputRecorder* recorder) { recorder_ = recorder; }

    // Handles every pending event; false once the player asked to quit.
    // The layout follows the output first when its size has changed.
    bool pump();
    // While a replay plays, the window's own keys, pointer and focus are not
    // listened to: only the request to quit, and the output's size.
    bool pumpQuitOnly();
    void handle(const SDL_Event& event) { pump_.handle(event); }
    core::SdlEventPump& eventPump() { return pump_; }

    // Lays the UI and the pump out by the output's size now.
    void layout();

    // Starts SDL's game controllers if this window listens to pads and they
    // have not started yet. The window's run calls it once the first frame is
    // shown: starting them scans the system's input devices (udev, evdev),
    // several milliseconds a player would otherwise wait on a blank window.
    // A pad already plugged in is announced as the subsystem starts and is
    // opened by the next pump. True once pads are listened to.
    bool startGamepads();
    bool gamepadsStarted() const { return gamepadsStarted_; }

private:
    void focus(bool focused);

    core::Engine& engine_;
    core::RenderDevice& device_;
    core::UiSystem* ui_;
    core::InputRecorder* recorder_ = nullptr;
    core::SdlEventPump pump_;
    core::PixelSize laidOut_;
    bool gamepadsWanted_ = false;
    bool gamepadsStarted_ = false;
};

}  // namespace Pillarleap
