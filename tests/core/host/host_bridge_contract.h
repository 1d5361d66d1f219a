// What every HostBridge does, as one table of cases run against each bridge
// whose host a test can stand up: the fake the game's tests use (here, in
// host_bridge_test.cpp) and the JNI bridge on a real JVM hosting
// TestActivity (jni/jni_host_bridge_test.cpp). The ad tests rest on the
// fake; these cases are what makes it a fair stand-in for the real bridge.
//
// Every host under test offers the same few things: void methods
// showBanner() and logEvent(String) that succeed, failHard() that throws,
// requestReward() that answers {AdEmpty, ReceiveRewardFromAndroid, Reward}
// from a thread of its own, no method noSuchMethod, and a static String
// field platformName.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/host/host_bridge.h"

namespace host_contract {

// The host behind a bridge, set up and read the way that host can be.
class Host {
public:
    virtual ~Host() = default;
    virtual core::HostBridge& bridge() = 0;
    // The calls the host took since the last read, as "method" or
    // "method:argument" (the contract's arguments are ASCII).
    virtual std::vector<std::string> takeCalls() = 0;
    // Sets (or, with nullopt, clears) the static field `name`.
    virtual void setField(const std::string& name, std::optional<std::string> value) = 0;
    // The host goes away (the activity is gone).
    virtual void leave() = 0;
    // The host sends a message of its own accord.
    virtual void send(const core::HostMessage& message) = 0;
};

struct Case {
    const char* name;
    std::function<void(Host&)> run;
};

inline bool waitForPending(const core::HostInbox& inbox, std::size_t count) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (inbox.pending() < count) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline const std::vector<Case>& cases() {
    using ::testing::ElementsAre;
    using ::testing::IsEmpty;
    static const std::vector<Case> table{
        {"CallsThatReachTheHostSucceedInTheOrderMade",
         [](Host& h) {
             EXPECT_TRUE(h.bridge().callVoid("showBanner"));
             EXPECT_TRUE(h.bridge().callVoid("logEvent", "video_shown"));
             EXPECT_TRUE(h.bridge().callVoid("logEvent", ""));
             EXPECT_THAT(h.takeCalls(), ElementsAre("showBanner", "logEvent:video_shown", "logEvent:"));
             EXPECT_EQ(h.bridge().inbox().pending(), 0u) << "a call the host does not answer brings nothing";
         }},
        {"AFailedCallIsFalseAndTheNextCallWorks",
         [](Host& h) {
             for (const char* failing : {"failHard", "noSuchMethod"}) {
                 SCOPED_TRACE(failing);
                 EXPECT_FALSE(h.bridge().callVoid(failing));
                 h.takeCalls();
                 EXPECT_TRUE(h.bridge().callVoid("showBanner"));
                 EXPECT_THAT(h.takeCalls(), ElementsAre("showBanner"));
             }
         }},
        {"FieldsAreReadAfreshAndAnAbsentOneIsNone",
         [](Host& h) {
             h.setField("platformName", "VIVO");
             EXPECT_EQ(h.bridge().staticString("platformName"), "VIVO");
             h.setField("platformName", "MI");
             EXPECT_EQ(h.bridge().staticString("platformName"), "MI");
             h.setField("platformName", std::nullopt);
             EXPECT_EQ(h.bridge().staticString("platformName"), std::nullopt);
             EXPECT_EQ(h.bridge().staticString("noSuchField"), std::nullopt);
         }},
        {"AHostThatIsGoneFailsEveryCallAndHasNoFields",
         [](Host& h) {
             h.setField("platformName", "OPPO");
             h.leave();
             EXPECT_FALSE(h.bridge().callVoid("showBanner"));
             EXPECT_FALSE(h.bridge().callVoid("logEvent", "x"));
             EXPECT_FALSE(h.bridge().callVoid("requestReward"));
             EXPECT_EQ(h.bridge().staticString("platformName"), std::nullopt);
             EXPECT_THAT(h.takeCalls(), IsEmpty());
             EXPECT_EQ(h.bridge().inbox().pending(), 0u) << "a host that is gone answers nothing";
         }},
        {"AnAnsweredCallsAnswerArrivesInTheInbox",
         [](Host& h) {
             ASSERT_TRUE(h.bridge().callVoid("requestReward"));
             ASSERT_TRUE(waitForPending(h.bridge().inbox(), 1)) << "no answer within 2 s";
             EXPECT_THAT(h.bridge().inbox().drain(),
                         ElementsAre(core::HostMessage{"AdEmpty", "ReceiveRewardFromAndroid", "Reward"}));
             EXPECT_THAT(h.takeCalls(), ElementsAre("requestReward"));
         }},
        {"WhatTheHostSendsArrivesWholeAndInOrder",
         [](Host& h) {
             const core::HostMessage first{"AdEmpty", "ReceiveRewardFromAndroid", "Reward"};
             const core::HostMessage second{"广告", "Echo", "平台：VIVO 奖励"};
             h.send(first);
             h.send(second);
             EXPECT_THAT(h.bridge().inbox().drain(), ElementsAre(first, second));
             EXPECT_THAT(h.bridge().inbox().drain(), IsEmpty());
         }},
    };
    return table;
}

inline std::string caseName(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }
inline void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

}  // namespace host_contract
