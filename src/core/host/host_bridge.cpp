/*
 * Queues host messages behind a mutex until drain() takes them, and supplies the bridge whose
 * calls all report failure.
 */
#include "core/host/host_bridge.h"

#include <utility>

namespace core {

bool HostInbox::post(HostMessage message) {
    std::lock_guard lock(mutex_);
    if (messages_.size() >= capacity) {
        ++dropped_;
        return false;
    }
    messages_.push_back(std::move(message));
    return true;
}

std::vector<HostMessage> HostInbox::drain(std::size_t most) {
    std::vector<HostMessage> taken;
    std::lock_guard lock(mutex_);
    if (messages_.size() <= most) {
        // Swapping hands over the whole buffer without moving single messages and leaves the inbox
        // empty.
        taken.swap(messages_);
        return taken;
    }
    // With five messages waiting and `most` 2, the first two are moved out and the other three
    // shift to the front, still in posting order.
    const auto end = messages_.begin() + static_cast<std::ptrdiff_t>(most);
    taken.assign(std::make_move_iterator(messages_.begin()), std::make_move_iterator(end));
    messages_.erase(messages_.begin(), end);
    return taken;
}

std::size_t HostInbox::takeDropped() {
    std::lock_guard lock(mutex_);
    return std::exchange(dropped_, 0);
}

std::size_t HostInbox::pending() const {
    std::lock_guard lock(mutex_);
    return messages_.size();
}

bool DesktopHostBridge::callVoid(std::string_view) { return false; }

bool DesktopHostBridge::callVoid(std::string_view, std::string_view) { return false; }

std::optional<std::string> DesktopHostBridge::staticString(std::string_view) { return std::nullopt; }

}  // namespace core
