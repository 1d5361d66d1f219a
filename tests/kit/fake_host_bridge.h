// FakeHostBridge: the test double of the engine's host bridge, for tests
// and fuzz targets of the game's host-facing code; the product links none.
// The contract it shares with the JNI bridge is tested against both
// (tests/core/host/host_bridge_contract.h).
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/host/host_bridge.h"

namespace testing_support {

using core::HostMessage;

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
class FakeHostBridge final : public core::HostBridge {
public:
    bool callVoid(std::string_view method) override;
    bool callVoid(std::string_view method, std::string_view argument) override;
    std::optional<std::string> staticString(std::string_view field) override;

    // An unreachable host fails every call and has no fields; answers are not sent.
    void setReachable(bool reachable);
    void setStaticString(std::string field, std::string value);
    void clearStaticString(std::string_view field);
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

}  // namespace testing_support
