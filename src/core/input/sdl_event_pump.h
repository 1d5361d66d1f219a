// SdlEventPump: turns SDL's events into the engine's input and window state.
//
// One press, one event: SDL mirrors touches as mouse events and mouse clicks
// as touches. Real mouse events (not SDL_TOUCH_MOUSEID) are read as pointer 0
// and real touches (not SDL_MOUSE_TOUCHID) as pointers 1 and up, so each
// press reaches the game once whichever way SDL reports it.
#pragma once

#include <functional>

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

    Input& input_;
    bool quit_ = false;
    float pixelScale_ = 1;
    int width_ = 1, height_ = 1;
    bool mouseDown_ = false;
};

}  // namespace core
