// HostBridge: how the game talks to the application that hosts it.
//
// On Android the game runs inside a host activity. The ad layer calls void
// methods of that activity by name, reads static string fields of its class
// (the store channel), and hears back later, from any thread, through named
// messages that land in the bridge's inbox. On desktop there is no host.
#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// A message the host sends to the scene object called `objectName`.
struct HostMessage {
    std::string objectName;
    std::string method;
    std::string argument;

    bool operator==(const HostMessage&) const = default;
};

// An operation a host's message may reach, named by the component type
// that offers it and the operation's name: the engine delivers a message
// only to an object carrying a component of that type, and only for that
// operation. Everything else the host sends (any other operation, of any
// object, a scene load, an address to open) is refused with one log line.
// The game names the few it allows (EngineConfig::hostOperations); by
// default a host reaches nothing.
struct HostOperation {
    std::string_view component;
    std::string_view operation;
};

// HostInbox: messages from the host waiting for the main thread.
//
// post() may be called from any thread. The engine drains once per frame on
// the main thread and delivers each message in a later frame, so a host
// answer never runs in the middle of the call that asked for it.
//
// Bounded: a host answers a rewarded ad now and then, and one that floods
// the inbox must not grow it without end (nor make one frame deliver
// millions). At most `capacity` messages wait; one posted to a full inbox is
// dropped and counted. A frame takes at most `perFrame` of them, oldest first,
// leaving the rest to the next frames.
class HostInbox {
public:
    static constexpr std::size_t capacity = 1024;
    static constexpr std::size_t perFrame = 64;

    HostInbox() = default;
    HostInbox(const HostInbox&) = delete;
    HostInbox& operator=(const HostInbox&) = delete;

    // False, dropping it, when the inbox is full.
    bool post(HostMessage message);
    // The oldest `most` messages waiting, in posting order; they leave the inbox.
    std::vector<HostMessage> drain(std::size_t most = capacity);
    std::size_t pending() const;
    // Messages dropped because the inbox was full, since the last call.
    std::size_t takeDropped();

private:
    mutable std::mutex mutex_;
    std::vector<HostMessage> messages_;
    std::size_t dropped_ = 0;
};

// HostBridge: the calls the game may make on its host.
//
// Calls may fail at any time (no host, host not ready, host threw); callers
// drop the failure and play on.
class HostBridge {
public:
    HostBridge() = default;
    HostBridge(const HostBridge&) = delete;
    HostBridge& operator=(const HostBridge&) = delete;
    virtual ~HostBridge() = default;

    // Calls the void method `method` of the host activity, with no argument or
    // one string. False when the host cannot be reached or the call threw.
    virtual bool callVoid(std::string_view method) = 0;
    virtual bool callVoid(std::string_view method, std::string_view argument) = 0;

    // Reads a public static String field of the host activity's class;
    // nullopt when there is no host, no such field, or the field is null.
    virtual std::optional<std::string> staticString(std::string_view field) = 0;

    // Where the host's answers arrive; lives as long as the bridge.
    HostInbox& inbox() { return inbox_; }

private:
    HostInbox inbox_;
};

// DesktopHostBridge: the bridge when no host exists; every call fails.
class DesktopHostBridge final : public HostBridge {
public:
    bool callVoid(std::string_view method) override;
    bool callVoid(std::string_view method, std::string_view argument) override;
    std::optional<std::string> staticString(std::string_view field) override;
};

}  // namespace core
