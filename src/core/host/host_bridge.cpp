#include "core/host/host_bridge.h"

#include <algorithm>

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
        taken.swap(messages_);
        return taken;
    }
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

bool FakeHostBridge::callVoid(std::string_view method) { return call(method, std::nullopt); }

bool FakeHostBridge::callVoid(std::string_view method, std::string_view argument) {
    return call(method, std::string(argument));
}

bool FakeHostBridge::call(std::string_view method, std::optional<std::string> argument) {
    std::vector<HostMessage> replies;
    bool reached = false;
    {
        std::lock_guard lock(mutex_);
        reached = reachable_ && std::find(failing_.begin(), failing_.end(), method) == failing_.end();
        calls_.push_back({std::string(method), std::move(argument), reached});
        if (reached) {
            for (const auto& [name, reply] : answers_) {
                if (name == method) replies.push_back(reply);
            }
        }
    }
    // Posted outside our lock so a test reading calls() from the inbox side cannot deadlock.
    for (auto& reply : replies) inbox().post(std::move(reply));
    return reached;
}

std::optional<std::string> FakeHostBridge::staticString(std::string_view field) {
    std::lock_guard lock(mutex_);
    if (!reachable_) return std::nullopt;
    auto found = fields_.find(field);
    if (found == fields_.end()) return std::nullopt;
    return found->second;
}

void FakeHostBridge::setReachable(bool reachable) {
    std::lock_guard lock(mutex_);
    reachable_ = reachable;
}

void FakeHostBridge::setStaticString(std::string field, std::string value) {
    std::lock_guard lock(mutex_);
    fields_[std::move(field)] = std::move(value);
}

void FakeHostBridge::failOn(std::string method) {
    std::lock_guard lock(mutex_);
    failing_.push_back(std::move(method));
}

void FakeHostBridge::answer(std::string method, HostMessage reply) {
    std::lock_guard lock(mutex_);
    answers_.emplace_back(std::move(method), std::move(reply));
}

std::vector<HostCall> FakeHostBridge::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

void FakeHostBridge::clearCalls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

}  // namespace core
