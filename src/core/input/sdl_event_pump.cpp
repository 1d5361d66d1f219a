/*
 * Drains SDL's event queue on each pump() and turns every event it knows into a key change on the
 * input, a pointer event, or a call to one of the callbacks. handle() sorts events by type. Pad
 * events go on to padAdded, padRemoved and padButton, which keep the key names each pad holds, and
 * holdKey counts the pads behind each name, so the input hears only the first press and the last
 * release. Losing focus releases the input's keys before the callback runs.
 */
#include "core/input/sdl_event_pump.h"

#include <algorithm>

#include "core/input/input.h"

namespace core {

// Pads are closed before the subsystem quits, as their handles belong to it; it is quit only if
// enableGamepads() started it.
SdlEventPump::~SdlEventPump() {
    for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad.controller);
    if (ownsGamepads_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool SdlEventPump::enableGamepads() {
    // SDL counts subsystem starts, so a second call must not start it again: the destructor quits
    // it once.
    if (ownsGamepads_) return true;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return false;
    ownsGamepads_ = true;
    return true;
}

std::string SdlEventPump::gamepadKey(int sdlButton) {
    switch (sdlButton) {
        case SDL_CONTROLLER_BUTTON_A: return "Gamepad A";
        case SDL_CONTROLLER_BUTTON_B: return "Gamepad B";
        case SDL_CONTROLLER_BUTTON_X: return "Gamepad X";
        case SDL_CONTROLLER_BUTTON_Y: return "Gamepad Y";
        case SDL_CONTROLLER_BUTTON_BACK: return "Gamepad Back";
        case SDL_CONTROLLER_BUTTON_GUIDE: return "Gamepad Guide";
        case SDL_CONTROLLER_BUTTON_START: return "Gamepad Start";
        case SDL_CONTROLLER_BUTTON_LEFTSTICK: return "Gamepad LeftStick";
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return "Gamepad RightStick";
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return "Gamepad LeftShoulder";
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return "Gamepad RightShoulder";
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return "Gamepad Up";
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return "Gamepad Down";
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return "Gamepad Left";
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return "Gamepad Right";
        default: return {};
    }
}

void SdlEventPump::padAdded(int deviceIndex) {
    // SDL announces a pad plugged in before the subsystem started and again as
    // it starts; one open per pad.
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    // A negative id is SDL's failure answer.
    if (id < 0 || pads_.count(id)) return;
    // A pad that fails to open gets no entry, so its later button and removal events find nothing
    // and are dropped.
    if (SDL_GameController* c = SDL_GameControllerOpen(deviceIndex)) pads_[id].controller = c;
}

void SdlEventPump::padRemoved(SDL_JoystickID id) {
    auto it = pads_.find(id);
    if (it == pads_.end()) return;
    // Both answers are worked out before the holdKey calls below, which lower the counts they
    // read.
    const bool last = pads_.size() == 1;
    // A count of 1 means this pad is the only holder. If two pads hold "Gamepad A" the count is 2,
    // and pulling one of them out lets nothing go.
    const bool lettingGo = std::any_of(it->second.held.begin(), it->second.held.end(), [&](const std::string& key) {
        const auto holds = padHolds_.find(key);
        return holds != padHolds_.end() && holds->second == 1;
    });
    // Both callbacks must be set, so a loss is not reported without the gain that ends it. Without
    // window focus nothing is called, since a gain here would be false.
    const bool lostControl = focused_ && (last || lettingGo) && onFocusLost && onFocusGained;
    if (lostControl) onFocusLost();
    // A pad pulled out mid-press must not leave the character charging.
    for (const std::string& key : it->second.held) holdKey(key, false);
    SDL_GameControllerClose(it->second.controller);
    // Erased last: the loop above reads the pad's held list, and the close needs its handle.
    pads_.erase(it);
    if (lostControl) onFocusGained();
}

void SdlEventPump::padButton(SDL_JoystickID id, int sdlButton, bool pressed) {
    auto it = pads_.find(id);
    const std::string key = gamepadKey(sdlButton);
    if (it == pads_.end() || key.empty()) return;
    std::vector<std::string>& held = it->second.held;
    const auto at = std::find(held.begin(), held.end(), key);
    // A press of a key already held, or a release of one not held, is dropped, so one pad adds at
    // most 1 to a key's count.
    if (pressed == (at != held.end())) return;
    if (pressed) held.push_back(key);
    else held.erase(at);
    holdKey(key, pressed);
}

void SdlEventPump::holdKey(const std::string& key, bool pressed) {
    // With two pads pressing the same button the count goes 0, 1, 2 and keyDown is sent once, at
    // the first step; on release it goes 2, 1, 0 and keyUp is sent once, at the last. The check
    // for holders above 0 keeps the count from going negative.
    int& holders = padHolds_[key];
    if (pressed) {
        if (holders++ == 0) input_.keyDown(key);
    } else if (holders > 0 && --holders == 0) {
        input_.keyUp(key);
    }
}

bool SdlEventPump::pump() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e);
    // quit_ is not cleared again, so once a quit event has been handled each later call returns
    // false too.
    return !quit_;
}

void SdlEventPump::pointer(PointerPhase phase, int id, Vec2 pixel) {
    if (onPointer) onPointer({phase, id, pixel});
}

void SdlEventPump::handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT: quit_ = true; break;
        case SDL_KEYDOWN:
            // The system repeats a held key's down event; only the first one counts as a press.
            if (!e.key.repeat) input_.keyDown(SDL_GetKeyName(e.key.keysym.sym));
            break;
        case SDL_KEYUP: input_.keyUp(SDL_GetKeyName(e.key.keysym.sym)); break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            // Set only by a left press seen here, so motion is passed on as a drag only, and a
            // release without its press is dropped.
            mouseDown_ = true;
            // With a pixel scale of 2, a press at window position (100, 50) becomes output pixel
            // (200, 100).
            pointer(PointerPhase::Down, 0, {e.button.x * pixelScale_, e.button.y * pixelScale_});
            break;
        case SDL_MOUSEBUTTONUP:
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
            // SDL gives finger positions as fractions of the window, so 0.5 across a 540 pixel
            // output is 270. The id runs from 1 to 1000000: finger id 1000005 gives 6.
            pointer(phase, id, {e.tfinger.x * static_cast<float>(width_), e.tfinger.y * static_cast<float>(height_)});
            break;
        }
        // In an added event `which` is a device index; in the removed and button events it is the
        // instance id that pads_ is keyed by.
        case SDL_CONTROLLERDEVICEADDED: padAdded(e.cdevice.which); break;
        case SDL_CONTROLLERDEVICEREMOVED: padRemoved(e.cdevice.which); break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            padButton(e.cbutton.which, e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    if (onResize) onResize(e.window.data1, e.window.data2);
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                case SDL_WINDOWEVENT_MINIMIZED:
                    // One minimise can bring both events, so onFocusLost may be called twice with
                    // no gain between; its receiver has to bear repeats.
                    focused_ = false;
                    input_.releaseAll();
                    if (onFocusLost) onFocusLost();
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                case SDL_WINDOWEVENT_RESTORED:
                    focused_ = true;
                    if (onFocusGained) onFocusGained();
                    break;
                default: break;
            }
            break;
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_DIDENTERBACKGROUND:
            focused_ = false;
            input_.releaseAll();
            if (onFocusLost) onFocusLost();
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            focused_ = true;
            if (onFocusGained) onFocusGained();
            break;
        default: break;
    }
}

}  // namespace core
