/*
 * Turns key and button changes into per-frame state by counting. Each button counts its holders,
 * and change() records an edge only when that count leaves or reaches zero, telling the observer
 * at once. Edges gather until beginFrame() publishes them, so getButtonDown and getButtonUp see
 * nothing new before that call, while getButton reads the holder count live. The getters go
 * through lookup(), which tries a small ring of recent answers before the map.
 */
#include "core/input/input.h"

#include <algorithm>

#include "core/log/log.h"

namespace core {

void Input::defineButton(std::string name, std::vector<std::string> keys) {
    buttons_[std::move(name)].keys = std::move(keys);
}

bool Input::hasButton(std::string_view name) const { return buttons_.find(name) != buttons_.end(); }

const Input::Button* Input::lookup(std::string_view name) const {
    for (const Recent& r : recent_)
        if (r.name && *r.name == name) return r.button;
    auto it = buttons_.find(name);
    if (it != buttons_.end()) {
        recent_[nextRecent_] = {&it->first, &it->second};
        nextRecent_ = (nextRecent_ + 1) % recentCount;
        return &it->second;
    }
    if (std::find(reported_.begin(), reported_.end(), name) == reported_.end()) {
        reported_.emplace_back(name);
        log_.error("Input button \"" + std::string(name) + "\" is not set up in data/project.json");
    }
    return nullptr;
}

bool Input::getButtonDown(std::string_view name) const {
    const Button* b = lookup(name);
    return b && b->down;
}

bool Input::getButtonUp(std::string_view name) const {
    const Button* b = lookup(name);
    return b && b->up;
}

bool Input::getButton(std::string_view name) const {
    const Button* b = lookup(name);
    // A press and release between two frames leaves no holder, but down still makes the button
    // read as held for that one frame.
    return b && (b->holders > 0 || b->down);
}

void Input::change(const std::string& name, Button& b, bool press) {
    if (press) {
        // With Jump on both Space and Up, pressing both takes holders from 0 to 1 to 2 and gives
        // one down edge; the up edge comes when the second key is let go.
        if (b.holders++ != 0) return;
        ++b.frameDowns;
    } else {
        if (b.holders == 0 || --b.holders != 0) return;
        ++b.frameUps;
    }
    edgesSinceFrame_ = true;
    if (observer_) observer_(name, press);
}

void Input::keyDown(std::string_view key) {
    if (std::find(heldKeys_.begin(), heldKeys_.end(), key) != heldKeys_.end()) return;  // key repeat
    heldKeys_.emplace_back(key);
    for (auto& [name, b] : buttons_)
        if (std::find(b.keys.begin(), b.keys.end(), key) != b.keys.end()) change(name, b, true);
}

void Input::keyUp(std::string_view key) {
    auto it = std::find(heldKeys_.begin(), heldKeys_.end(), key);
    if (it == heldKeys_.end()) return;
    heldKeys_.erase(it);
    for (auto& [name, b] : buttons_)
        if (std::find(b.keys.begin(), b.keys.end(), key) != b.keys.end()) change(name, b, false);
}

void Input::pressButton(std::string_view name) {
    auto it = buttons_.find(name);
    if (it != buttons_.end()) change(it->first, it->second, true);
    else lookup(name);
}

void Input::releaseButton(std::string_view name) {
    auto it = buttons_.find(name);
    if (it != buttons_.end()) change(it->first, it->second, false);
}

// However many holders a button had, it gets one up edge. heldKeys_ is emptied too, so a later
// keyUp for a key that was down returns early and changes no count.
void Input::releaseAll() {
    heldKeys_.clear();
    for (auto& [name, b] : buttons_) {
        if (b.holders == 0) continue;
        b.holders = 0;
        ++b.frameUps;
        edgesSinceFrame_ = true;
        if (observer_) observer_(name, false);
    }
}

void Input::beginFrame() {
    // Most frames nothing went down or up, now or in the frame before: every
    // edge is already clear.
    if (!edgesSinceFrame_ && !edgesShown_) return;
    // Remembering that this frame shows edges makes the next call run the loop, and so clear them,
    // even if nothing new happens.
    edgesShown_ = edgesSinceFrame_;
    edgesSinceFrame_ = false;
    for (auto& [name, b] : buttons_) {
        b.down = b.frameDowns > 0;
        b.up = b.frameUps > 0;
        b.frameDowns = b.frameUps = 0;
    }
}

}  // namespace core
