// The bridges that need no Java VM: the desktop one that has no host, the
// scriptable fake, and the inbox that host threads post into.
#include "core/host/host_bridge.h"
#include "core/host/host_bridge_contract.h"
#include "kit/fake_host_bridge.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace core {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing_support::FakeHostBridge;
using testing_support::HostCall;

TEST(DesktopHostBridge, FailsEveryCallAndHearsNothing) {
    DesktopHostBridge bridge;
    EXPECT_FALSE(bridge.callVoid("showBanner"));
    EXPECT_FALSE(bridge.callVoid("logEvent", "start"));
    // A field that cannot be read is nullopt, which differs from an empty string.
    EXPECT_EQ(bridge.staticString("platformName"), std::nullopt);
    EXPECT_EQ(bridge.inbox().pending(), 0u);
}

TEST(FakeHostBridge, RecordsCallsInOrderWithOrWithoutArgument) {
    FakeHostBridge bridge;
    EXPECT_TRUE(bridge.callVoid("showBanner"));
    EXPECT_TRUE(bridge.callVoid("logEvent", ""));
    EXPECT_TRUE(bridge.callVoid("logEvent", "奖励"));
    // The last member tells whether the call succeeded. A call without an argument is recorded as
    // nullopt and must not be mixed up with one that passed "".
    EXPECT_THAT(bridge.calls(), ElementsAre(HostCall{"showBanner", std::nullopt, true}, HostCall{"logEvent", "", true},
                                            HostCall{"logEvent", "奖励", true}));
    bridge.clearCalls();
    EXPECT_THAT(bridge.calls(), IsEmpty());
}

TEST(FakeHostBridge, ServesConfiguredFieldsOnly) {
    FakeHostBridge bridge;
    bridge.setStaticString("platformName", "OPPO");
    EXPECT_EQ(bridge.staticString("platformName"), "OPPO");
    EXPECT_EQ(bridge.staticString("channel"), std::nullopt);
    bridge.setStaticString("platformName", "VIVO");
    EXPECT_EQ(bridge.staticString("platformName"), "VIVO");
}

TEST(FakeHostBridge, AnswersOnlyCallsThatReachTheHost) {
    FakeHostBridge bridge;
    const HostMessage reward{"AdEmpty", "ReceiveRewardFromAndroid", "Reward"};
    const HostMessage note{"Stats", "Count", "1"};
    // Answers to the same call add up and are posted in the order they were set.
    bridge.answer("showRewardedVideo", reward);
    bridge.answer("showRewardedVideo", note);
    bridge.failOn("showInterstitial");
    // An answer is set for the failing call as well, so the empty inbox below shows that the
    // failure held it back.
    bridge.answer("showInterstitial", note);

    EXPECT_TRUE(bridge.callVoid("showRewardedVideo"));
    EXPECT_THAT(bridge.inbox().drain(), ElementsAre(reward, note));
    // Answers are not used up: the same two messages arrive again on the second call.
    EXPECT_TRUE(bridge.callVoid("showRewardedVideo", "level3")) << "an argument does not stop the answer";
    EXPECT_THAT(bridge.inbox().drain(), ElementsAre(reward, note));

    EXPECT_FALSE(bridge.callVoid("showInterstitial"));
    EXPECT_EQ(bridge.inbox().pending(), 0u) << "a host that threw sends no answer";

    bridge.setStaticString("platformName", "MI");
    // An unreachable host hides its fields too, even one that was set just before.
    bridge.setReachable(false);
    EXPECT_FALSE(bridge.callVoid("showRewardedVideo"));
    EXPECT_EQ(bridge.staticString("platformName"), std::nullopt);
    EXPECT_EQ(bridge.inbox().pending(), 0u) << "an unreachable host sends no answer";
    EXPECT_EQ(bridge.calls().back(), (HostCall{"showRewardedVideo", std::nullopt, false}))
        << "failed calls are recorded too";

    bridge.setReachable(true);
    // The answers set at the start survive the time out of reach, so both are posted again.
    EXPECT_TRUE(bridge.callVoid("showRewardedVideo"));
    EXPECT_EQ(bridge.inbox().pending(), 2u);
}

// The fake standing in for the contract's host: the host's methods scripted
// as the contract describes them.
class FakeHost final : public host_contract::Host {
public:
    FakeHost() {
        fake_.failOn("failHard");
        fake_.failOn("noSuchMethod");
        fake_.answer("requestReward", {"AdEmpty", "ReceiveRewardFromAndroid", "Reward"});
    }
    HostBridge& bridge() override { return fake_; }
    std::vector<std::string> takeCalls() override {
        std::vector<std::string> taken;
        for (const HostCall& c : fake_.calls())
            if (c.reached) taken.push_back(c.argument ? c.method + ":" + *c.argument : c.method);
        fake_.clearCalls();
        return taken;
    }
    void setField(const std::string& name, std::optional<std::string> value) override {
        if (value) fake_.setStaticString(name, *value);
        else fake_.clearStaticString(name);
    }
    void leave() override { fake_.setReachable(false); }
    void send(const HostMessage& message) override { fake_.inbox().post(message); }

private:
    FakeHostBridge fake_;
};

class FakeHostBridgeContract : public ::testing::TestWithParam<host_contract::Case> {};

TEST_P(FakeHostBridgeContract, Holds) {
    FakeHost host;
    GetParam().run(host);
}

INSTANTIATE_TEST_SUITE_P(HostBridge, FakeHostBridgeContract, ::testing::ValuesIn(host_contract::cases()),
                         host_contract::caseName);

TEST(HostInbox, DrainTakesEverythingInPostingOrder) {
    HostInbox inbox;
    EXPECT_THAT(inbox.drain(), IsEmpty());
    inbox.post({"A", "M", "1"});
    inbox.post({"B", "M", "2"});
    EXPECT_EQ(inbox.pending(), 2u);
    EXPECT_THAT(inbox.drain(), ElementsAre(HostMessage{"A", "M", "1"}, HostMessage{"B", "M", "2"}));
    EXPECT_EQ(inbox.pending(), 0u);
    EXPECT_THAT(inbox.drain(), IsEmpty());
}

TEST(HostInbox, AFullInboxRefusesAndCountsAndAFrameTakesTheOldestFirst) {
    HostInbox inbox;
    for (std::size_t i = 0; i < HostInbox::capacity; ++i) EXPECT_TRUE(inbox.post({"A", "M", std::to_string(i)}));
    EXPECT_FALSE(inbox.post({"A", "M", "late"}));
    EXPECT_FALSE(inbox.post({"A", "M", "later"}));
    EXPECT_EQ(inbox.pending(), HostInbox::capacity);
    EXPECT_EQ(inbox.takeDropped(), 2u);
    EXPECT_EQ(inbox.takeDropped(), 0u) << "counted since the last call";
    const auto first = inbox.drain(HostInbox::perFrame);
    ASSERT_EQ(first.size(), HostInbox::perFrame);
    EXPECT_EQ(first.front().argument, "0");
    EXPECT_EQ(first.back().argument, std::to_string(HostInbox::perFrame - 1));
    EXPECT_EQ(inbox.pending(), HostInbox::capacity - HostInbox::perFrame);
    EXPECT_TRUE(inbox.post({"A", "M", "room again"}));
    EXPECT_EQ(inbox.drain().back().argument, "room again");
}

// Several host threads post while the main thread keeps draining: nothing is
// lost or duplicated, and each thread's messages keep their order. A post to
// a full inbox says so, and these posters try again.
TEST(HostInbox, LosesNothingUnderConcurrentPosting) {
    constexpr int threads = 8;
    constexpr int perThread = 2000;
    HostInbox inbox;
    std::atomic<int> finished{0};
    std::vector<std::thread> posters;
    for (int t = 0; t < threads; ++t) {
        posters.emplace_back([&inbox, &finished, t] {
            for (int i = 0; i < perThread; ++i)
                while (!inbox.post({std::to_string(t), "Count", std::to_string(i)})) std::this_thread::yield();
            ++finished;
        });
    }
    std::vector<HostMessage> received;
    auto takeAll = [&] {
        for (auto& message : inbox.drain()) received.push_back(std::move(message));
    };
    while (finished.load() < threads) {
        takeAll();
        std::this_thread::yield();
    }
    for (auto& poster : posters) poster.join();
    takeAll();

    ASSERT_EQ(received.size(), static_cast<std::size_t>(threads * perThread));
    std::vector<int> next(threads, 0);
    for (const auto& message : received) {
        const int t = std::stoi(message.objectName);
        ASSERT_EQ(message.argument, std::to_string(next[t])) << "out of order or duplicated for thread " << t;
        ++next[t];
    }
}

}  // namespace
}  // namespace core
