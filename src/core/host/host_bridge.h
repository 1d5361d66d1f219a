// HostBridge: how the game talks to the application that hosts it.
//
// On Android the game runs inside a host activity. The ad layer calls void
// methods of that activity by name, reads static string fields of its class
// (the store channel), and hears back later, from any thread, through named
// messages that land in the bridge's inbox. On desktop there is no host.
#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace core {

// A message the host sends to the scene object called `objectName`.
struct HostMessage {
    std::string objectName;
    std::string method;
    std::string argument;

    bool operator==(const HostMessage&) const = default;
};

// The operations a host's message may reach, each named by the component
// type that offers it and the operation's name: the engine delivers a
// message only to an object carrying a component of that type, and only for
// that operation. Everything else the host sends (another operation of the ad
// manager, any operation of any other object, a scene load, an address to
// open) is refused with one log line. The host answers rewarded-ad requests
// and nothing more; a host that could name any operation could drive the
// whole game, whoever spoke through it.
struct HostOperation {
    std::string_view component;
    std::string_view operation;
};

inline constexpr HostOperation hostOperations[] = {
    {"AdEmpty", "ReceiveRewardFromAndroid"},  // the answer to a rewarded-ad request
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

// One call the game made on a FakeHostBridge.
struct HostCall {
    std::string method;
    std::optional<std::string> argument;  // nullopt for a call with no argument
    bool reached = true;                  // false when the fake made the call fail

    bool operator==(const HostCall&) const = default;
};

// FakeHostBridge: a scriptable host for tests of the game's host-facing code.
//
// Records every call in order (failed ones too), serves configured static
// fields, can be made unreachable or made to throw for one method, and posts
// scripted answers when a method is called, the way a real host answers a
// rewarded-ad request. Safe to call from several threads.
class FakeHostBridge final : public HostBridge {
public:
    bool callVoid(std::string_view method) override;
    bool callVoid(std::string_view method, std::string_view argument) override;
    std::optional<std::string> staticString(std::string_view field) override;

    // An unreachable host fails every call and has no fields; answers are not sent.
    void setReachable(bool reachable);
    void setStaticString(std::string field, std::string value);
    // Calls of `method` fail as if the host threw; no answer is sent for them.
    void failOn(std::string method);
    // Each successful call of `method` posts `reply` to the inbox; several
    // replies for one method are posted in the order they were scripted.
    void answer(std::string method, HostMessage reply);

    std::vector<HostCall> calls() const;
    void clearCalls();

private:
    bool call(std::string_view method, std::optional<std::string> argument);

    mutable std::mutex mutex_;
    bool reachable_ = true;
    std::vector<HostCall> calls_;
    std::map<std::string, std::string, std::less<>> fields_;
    std::vector<std::string> failing_;
    std::vector<std::pair<std::string, HostMessage>> answers_;
};

}  // namespace core
