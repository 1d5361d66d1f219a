#include "core/host/host_bridge.h"


namespace core {

void HostInbox::post(HostMessage message) {
    std::lock_guard lock(mutex_);
    messages_.push_back(std::move(message));
}

std::vector<HostMessage> HostInbox::drain() {
    std::vector<HostMessage> taken;
    std::lock_guard lock(mutex_);
    taken.swap(messages_);
    return taken;
}

std::size_t HostInbox::pending() const {
    std::lock_guard lock(mutex_);
    return messages_.size();
}

bool DesktopHostBridge::callVoid(std::string_view) { return false; }

bool DesktopHostBridge::callVoid(std::string_view, std::string_view) { return false; }

std::optional<std::string> DesktopHostBridge::staticString(std::string_view) { return std::nullopt; }

}  // namespace core
