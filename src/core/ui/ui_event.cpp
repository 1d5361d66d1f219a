/*
 * Keeps listeners under ids and calls them in the order they were added, logging what they throw.
 */
#include "core/ui/ui_event.h"

#include <algorithm>
#include <exception>

#include <fmt/format.h>

#include "core/log/log.h"

namespace core {

UiEvent::ListenerId UiEvent::add(Listener listener) {
    const ListenerId id = nextId_++;
    // An empty function still uses up an id but is not stored, since calling it would throw.
    if (listener) listeners_.push_back({id, std::move(listener)});
    return id;
}

void UiEvent::remove(ListenerId id) {
    std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
}

bool UiEvent::contains(ListenerId id) const {
    return std::any_of(listeners_.begin(), listeners_.end(), [id](const Entry& e) { return e.id == id; });
}

void UiEvent::invoke(Log& log, std::string_view context) const {
    if (listeners_.empty()) return;
    // A copy, because a listener may change the list while this runs.
    const std::vector<Entry> snapshot = listeners_;
    for (const Entry& e : snapshot) {
        // The snapshot still holds listeners that an earlier one has just removed; looking the id
        // up in the live list skips them.
        if (!contains(e.id)) continue;
        try {
            e.listener();
        } catch (const std::exception& ex) {
            log.error(fmt::format("{}: a listener failed: {}", context, ex.what()));
        } catch (...) {
            log.error(fmt::format("{}: a listener failed", context));
        }
    }
}

}  // namespace core
