// Input: virtual buttons by name ("Jump", "Submit", "Cancel").
//
// A backend (the SDL event pump, a touch control, a test, the autoplay bot)
// reports key and button changes as they happen; beginFrame() turns what
// arrived since the last frame into this frame's went-down / went-up edges.
// A press and a release inside one frame count as both.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/util/string_hash.h"

namespace core {

class Log;

class Input {
public:
    explicit Input(Log& log) : log_(log) {}
    Input(const Input&) = delete;  // its recent look-ups point into its own map
    Input& operator=(const Input&) = delete;

    // Maps a virtual button to key names (SDL key names: "Space", "Up", "Return", "Escape", "AC Back").
    void defineButton(std::string name, std::vector<std::string> keys);
    bool hasButton(std::string_view name) const;

    // This frame's state. Asking for an undefined button logs one error and reads false.
    bool getButtonDown(std::string_view name) const;
    bool getButtonUp(std::string_view name) const;
    bool getButton(std::string_view name) const;

    // Backend side. Keys reach every button they are mapped to.
    void keyDown(std::string_view key);
    void keyUp(std::string_view key);
    // Holds or lets go of a virtual button directly (touch controls, bots, tests).
    void pressButton(std::string_view name);
    void releaseButton(std::string_view name);
    // Lets go of everything (the window lost focus).
    void releaseAll();

    // Hears every virtual button going down (no holder before) or up (no
    // holder left) the moment a key, a direct press or releaseAll makes it
    // so: what a recording of the run keeps (core/input/input_recording.h).
    // Empty to stop. It must not press or release buttons itself.
    using ChangeObserver = std::function<void(std::string_view button, bool pressed)>;
    void setChangeObserver(ChangeObserver observer) { observer_ = std::move(observer); }

    void beginFrame();

private:
    struct Button {
        std::vector<std::string> keys;
        int holders = 0;  // keys and direct presses holding it now
        bool down = false, up = false;
        int frameDowns = 0, frameUps = 0;  // edges since the last beginFrame
    };
    const Button* lookup(std::string_view name) const;
    void change(const std::string& name, Button& b, bool press);

    Log& log_;
    std::unordered_map<std::string, Button, StringHash, std::equal_to<>> buttons_;
    std::vector<std::string> heldKeys_;
    mutable std::vector<std::string> reported_;
    bool edgesSinceFrame_ = false;  // a button went down or up since the last beginFrame
    bool edgesShown_ = false;       // this frame shows a button's edge
    // The last buttons asked for by name: a game asks for the same two or
    // three every frame, and a short compare is cheaper than hashing the
    // name. Map nodes never move and buttons are never removed, so the
    // pointers stay valid.
    struct Recent {
        const std::string* name = nullptr;
        const Button* button = nullptr;
    };
    static constexpr std::size_t recentCount = 4;
    mutable Recent recent_[recentCount];
    mutable std::size_t nextRecent_ = 0;
    ChangeObserver observer_;
};

}  // namespace core
