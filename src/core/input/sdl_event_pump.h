// SdlEventPump: turns SDL's events into the engine's input and window state.
//
// One press, one event: SDL mirrors touches as mouse events and mouse clicks
// as touches. Real mouse events (not SDL_TOUCH_MOUSEID) are read as pointer 0
// and real touches (not SDL_MOUSE_TOUCHID) as pointers 1 and up, so each
// press reaches the game once whichever way SDL reports it.
//
// Gamepads (SDL's game controller API, once enableGamepads() is called) reach
// the input map as key names of their own: "Gamepad A" (the bottom face
// button), "Gamepad B", "Gamepad X", "Gamepad Y", "Gamepad Back",
// "Gamepad Guide", "Gamepad Start", "Gamepad Left" / "Right" / "Up" / "Down"
// (the d-pad), "Gamepad LeftShoulder", "Gamepad RightShoulder",
// "Gamepad LeftStick", "Gamepad RightStick". A pad plugged in while the game
// runs is opened; one unplugged is closed and lets go of what it held. With
// two pads holding the same button, it is let go when both have let go.
// A pad pulled out that leaves the player without control (the last pad, or
// one whose buttons nothing else holds) is a moment of lost attention, as
// consoles treat it: while the window has focus, onFocusLost is called
// before its buttons are let go and onFocusGained after, so the game pauses
// and a charge under way is dropped, not launched by the release.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <SDL.h>

#include "core/math/vec.h"

namespace core {

class Input;

enum class PointerPhase { Down, Move, Up };

struct PointerEvent {
    PointerPhase phase;
    int id;       // 0: the mouse; 1 and up: fingers
    Vec2 pixel;   // in output pixels, origin at the top left
};

class SdlEventPump {
public:
    explicit SdlEventPump(Input& input) : input_(input) {}
    ~SdlEventPump();
    SdlEventPump(const SdlEventPump&) = delete;
    SdlEventPump& operator=(const SdlEventPump&) = delete;

    // Starts SDL's game controller subsystem, held until this pump goes; the
    // pads already plugged in arrive as device-added events with the next
    // pump(). False (SDL_GetError() says why) leaves the game without pads.
    bool enableGamepads();
    // Pads open now.
    int gamepadCount() const { return static_cast<int>(pads_.size()); }
    // The key name a pad's button reaches the input map as; empty for an unknown button.
    static std::string gamepadKey(int sdlButton);

    // Where pointer presses go (the user interface).
    std::function<void(const PointerEvent&)> onPointer;
    // The output changed size (pixels).
    std::function<void(int width, int height)> onResize;
    // The window lost focus, was minimised, or the app went to the background.
    std::function<void()> onFocusLost;
    std::function<void()> onFocusGained;

    // Handles every pending event; false once the player asked to quit.
    bool pump();
    void handle(const SDL_Event& event);
    bool quitRequested() const { return quit_; }

    // Window coordinates (mouse) and output pixels differ on high-DPI screens.
    void setPixelScale(float scale) { pixelScale_ = scale > 0 ? scale : 1; }
    void setOutputSize(int width, int height) {
        width_ = width;
        height_ = height;
    }

private:
    void pointer(PointerPhase phase, int id, Vec2 pixel);
    void padAdded(int deviceIndex);
    void padRemoved(SDL_JoystickID id);
    void padButton(SDL_JoystickID id, int sdlButton, bool pressed);
    void holdKey(const std::string& key, bool pressed);

    struct Pad {
        SDL_GameController* controller = nullptr;
        std::vector<std::string> held;  // its key names down now
    };

    Input& input_;
    bool quit_ = false;
    float pixelScale_ = 1;
    int width_ = 1, height_ = 1;
    bool mouseDown_ = false;
    bool focused_ = true;  // as the window's events last said
    bool ownsGamepads_ = false;
    std::map<SDL_JoystickID, Pad> pads_;
    std::map<std::string, int, std::less<>> padHolds_;  // key name -> pads holding it
};

}  // namespace core
