// UiEvent: a list of listeners that a UI element calls when something happens
// to it (a button's click, press and release).
//
// Listeners run in the order they were added. A listener may add or remove
// listeners while the event runs: added ones wait for the next time, removed
// ones are not called again. A listener that throws is logged and the others
// still run, so one faulty handler cannot swallow a player's tap.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace core {

class Log;

class UiEvent {
public:
    using Listener = std::function<void()>;
    using ListenerId = std::uint32_t;

    ListenerId add(Listener listener);
    void remove(ListenerId id);
    void clear() { listeners_.clear(); }
    std::size_t size() const { return listeners_.size(); }

    // Calls every listener; failures are logged with `context` (the element and the event).
    void invoke(Log& log, std::string_view context) const;

private:
    struct Entry {
        ListenerId id;
        Listener listener;
    };
    bool contains(ListenerId id) const;

    std::vector<Entry> listeners_;
    ListenerId nextId_ = 1;
};

}  // namespace core
