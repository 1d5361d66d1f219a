/*
 * Empties SDL's queue on each pump() and sends what it finds two ways: keys go straight to the
 * Input, while pointer, resize and focus changes go out through the callbacks. handle() does the
 * sorting and can also be fed single events. Between events it remembers only the quit request and
 * whether the left button is held; the scale and output size must be set before positions come out
 * in output pixels.
 */
#include "core/input/sdl_event_pump.h"

#include "core/input/input.h"

namespace core {

bool SdlEventPump::pump() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e);
    // Nothing resets quit_, so after one SDL_QUIT every later call returns false too; events
    // queued behind it are still handled.
    return !quit_;
}

void SdlEventPump::pointer(PointerPhase phase, int id, Vec2 pixel) {
    // Calling an empty std::function throws, so without a listener the event is dropped.
    if (onPointer) onPointer({phase, id, pixel});
}

void SdlEventPump::handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT: quit_ = true; break;
        case SDL_KEYDOWN:
            // Holding a key makes SDL send repeated key-downs; only the first counts as a press.
            if (!e.key.repeat) input_.keyDown(SDL_GetKeyName(e.key.keysym.sym));
            break;
        case SDL_KEYUP: input_.keyUp(SDL_GetKeyName(e.key.keysym.sym)); break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            mouseDown_ = true;
            pointer(PointerPhase::Down, 0, {e.button.x * pixelScale_, e.button.y * pixelScale_});
            break;
        case SDL_MOUSEBUTTONUP:
            // A release counts only after a press accepted here, so pointer 0 never goes up
            // without having gone down.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouseDown_) break;
            mouseDown_ = false;
            pointer(PointerPhase::Up, 0, {e.button.x * pixelScale_, e.button.y * pixelScale_});
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) break;
            pointer(PointerPhase::Move, 0, {e.motion.x * pixelScale_, e.motion.y * pixelScale_});
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
            const PointerPhase phase = e.type == SDL_FINGERDOWN ? PointerPhase::Down
                                       : e.type == SDL_FINGERUP ? PointerPhase::Up
                                                                : PointerPhase::Move;
            // Finger ids are only unique per touch device; keep them apart from the mouse's 0.
            const int id = 1 + static_cast<int>(static_cast<unsigned long long>(e.tfinger.fingerId) % 1000000u);
            // SDL gives touch positions as fractions of the window, so they scale by the output
            // size and not by pixelScale_: x 0.5 at width 540 gives 270.
            pointer(phase, id, {e.tfinger.x * static_cast<float>(width_), e.tfinger.y * static_cast<float>(height_)});
            break;
        }
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    if (onResize) onResize(e.window.data1, e.window.data2);
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                case SDL_WINDOWEVENT_MINIMIZED:
                    // Minimising can raise both events, so onFocusLost may run twice in a row.
                    input_.releaseAll();
                    if (onFocusLost) onFocusLost();
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                case SDL_WINDOWEVENT_RESTORED:
                    if (onFocusGained) onFocusGained();
                    break;
                default: break;
            }
            break;
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_DIDENTERBACKGROUND:
            input_.releaseAll();
            if (onFocusLost) onFocusLost();
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            if (onFocusGained) onFocusGained();
            break;
        default: break;
    }
}

}  // namespace core
