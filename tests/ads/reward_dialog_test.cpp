// The rewarded-ad dialogs: offers, their buttons, the freeze while an ad
// plays and the host's answer, including a request the host never took.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ads/ad_empty.h"
#include "ads/ads_fixture.h"
#include "core/kernel/scene_manager.h"
#include "core/ui/ui_text.h"

namespace {

using ads_testing::AdsTest;
using ads_testing::Lines;

// Paths for at(), which takes the part before the first slash as a root object and looks up the
// rest below it.
constexpr const char* rewardDialog = "AdManager/CustomCanvas/Panel/RewardDialog";
constexpr const char* loopDialog = "AdManager/CustomCanvas/Panel/LoopDialog";
const std::string rewardYes = std::string(rewardDialog) + "/Button_Yes";
const std::string rewardNo = std::string(rewardDialog) + "/Button_No";
const std::string loopYes = std::string(loopDialog) + "/Button_Yes";
const std::string loopNo = std::string(loopDialog) + "/Button_No";

// Each test starts with a manager on the default channel, VIVO, and with the call list and the log
// already cleared by startManager.
class RewardDialogs : public AdsTest {
protected:
    void SetUp() override { startManager(); }

    // Offers a reward through the dialog, counting how often it is granted.
    void offer(const std::string& caption = "观看广告增加金币") {
        // The manager keeps this action until an answer of "Reward" runs it or another offer
        // replaces it; the counter shows which of the two happened.
        manager().ShowRewardPanel(caption, [this] { ++granted; });
    }
    // Reads the dialog's own flag, so an inactive parent would go unnoticed here.
    bool shown(const char* dialog) { return at(dialog).activeSelf(); }

    int granted = 0;
};

TEST_F(RewardDialogs, AcceptedAdFreezesTheGameUntilTheAnswerThenGrantsOnce) {
    offer("观看广告免费复活");
    EXPECT_TRUE(shown(rewardDialog));
    ASSERT_NE(manager().DialogText(), nullptr);
    EXPECT_EQ(manager().DialogText()->text(), "观看广告免费复活");
    EXPECT_TRUE(calls().empty()) << "the request waits for Button_Yes";

    click(rewardYes);
    EXPECT_FALSE(shown(rewardDialog));
    EXPECT_EQ(calls(), (Lines{"ADShowReward(Reward)"}));
    // Thirty frames are half a second without any answer, so the freeze has to hold by itself.
    t.step(30);
    EXPECT_EQ(timeScale(), 0.0f) << "frozen while the ad plays";
    EXPECT_EQ(granted, 0);

    // answer() only posts to the host's inbox; the step after it delivers the message, so the
    // grant and the resumed time are checked after that step.
    answer("Reward");
    t.step();
    EXPECT_EQ(granted, 1);
    EXPECT_EQ(timeScale(), 1.0f);
    ASSERT_EQ(t.messagesNamed("ReceiveRewardFromAndroid").size(), 1u);
    EXPECT_EQ(t.messagesNamed("ReceiveRewardFromAndroid")[0].target, "AdManager");
}

// The first successful answer uses up the action, so a repeated one finds nothing left to grant.
TEST_F(RewardDialogs, SecondAnswerToOneRequestGrantsNothingButStillResumesTime) {
    offer();
    click(rewardYes);
    answer("Reward");
    t.step();
    // The first answer has already set the scale to 1; putting it back to 0 makes the second
    // answer's own effect visible.
    t->time().setTimeScale(0);
    answer("Reward");
    t.step();
    EXPECT_EQ(granted, 1);
    EXPECT_EQ(timeScale(), 1.0f);
}

// The replies vary "Reward" by prefix, suffix, letter case and surrounding space, so a looser
// comparison would grant in at least one round.
TEST_F(RewardDialogs, AnswerThatIsNotExactlyRewardGrantsNothingAndLeavesTheActionPending) {
    for (const char* reply : {"fail", "Reward fail", "Rewardfailed", "reward", "REWARD", "", "Reward ", " Reward"}) {
        SCOPED_TRACE(std::string("answer \"") + reply + "\"");
        // The round before ended with a grant, which left the count at 1 but also used up its
        // action, so this round starts with none pending.
        granted = 0;
        offer();
        click(rewardYes);
        answer(reply);
        t.step();
        EXPECT_EQ(granted, 0);
        EXPECT_EQ(timeScale(), 1.0f);
        // Still pending: the next successful request grants it.
        manager().ADShowReward("Reward");
        answer("Reward");
        t.step();
        EXPECT_EQ(granted, 1);
    }
}

// No request is open here. An answer sets the scale to 1 regardless, so it also ends a pause that
// came from elsewhere.
TEST_F(RewardDialogs, AnswerWhileThePlayerPausedResumesTimeAnyway) {
    t->time().setTimeScale(0);
    answer("fail");
    t.step();
    EXPECT_EQ(timeScale(), 1.0f);
}

TEST_F(RewardDialogs, OfferWithoutCaptionRequestsAtOnceWithoutDialogOrFreeze) {
    // Neither 0 nor 1, so that both a freeze and a reset would be noticed. The answer at the end
    // sets 1, not the earlier 0.5.
    t->time().setTimeScale(0.5f);
    manager().ShowRewardPanel("", [this] { ++granted; });
    EXPECT_FALSE(shown(rewardDialog));
    EXPECT_EQ(calls(), (Lines{"ADShowReward(Reward)"}));
    t.step(5);
    EXPECT_EQ(timeScale(), 0.5f) << "the time scale is left alone until the answer";
    answer("Reward");
    t.step();
    EXPECT_EQ(granted, 1);
    EXPECT_EQ(timeScale(), 1.0f);
}

// An offer with a caption but no action sends its request at once and does not freeze time,
// although the dialog is open. Button_Yes then sends a second request and freezes, which is why
// the call list grows from one entry to two.
TEST_F(RewardDialogs, CaptionOnlyOfferShowsTheDialogAndRequestsAtOnceReplacingTheEarlierAction) {
    offer();
    manager().ShowRewardPanel(std::string("观看广告解锁角色"));
    EXPECT_TRUE(shown(rewardDialog));
    EXPECT_EQ(manager().DialogText()->text(), "观看广告解锁角色");
    EXPECT_EQ(calls(), (Lines{"ADShowReward(Reward)"}));
    EXPECT_EQ(timeScale(), 1.0f);

    click(rewardYes);
    EXPECT_EQ(timeScale(), 0.0f);
    EXPECT_EQ(calls(), (Lines{"ADShowReward(Reward)", "ADShowReward(Reward)"}));
    answer("Reward");
    t.step();
    EXPECT_EQ(granted, 0) << "the replaced action never runs";
}

// The message carries one value, so the caption-only form is reached, and its request goes out
// without waiting for Button_Yes.
TEST_F(RewardDialogs, CaptionOnlyOfferIsReachableByName) {
    EXPECT_TRUE(at("AdManager").sendMessage("ShowRewardPanel", core::Value("观看广告增加钻石")));
    EXPECT_TRUE(shown(rewardDialog));
    EXPECT_EQ(calls(), (Lines{"ADShowReward(Reward)"}));
}

// The host calls expected on one channel once the offer is declined.
struct DeclineCase {
    const char* channel;
    Lines calls;
};

void PrintTo(const DeclineCase& c, std::ostream* os) { *os << c.channel; }

// Built on AdsTest and not on RewardDialogs, whose SetUp would start a manager before the channel
// is set; a running manager does not read the channel again.
class DeclinedOffer : public AdsTest, public ::testing::WithParamInterface<DeclineCase> {};

TEST_P(DeclinedOffer, HidesTheDialogAsksForAnInterstitialAndKeepsTheActionPending) {
    startManager(GetParam().channel);
    int granted = 0;
    manager().ShowRewardPanel("观看广告增加金币", [&granted] { ++granted; });
    click(rewardNo);
    EXPECT_FALSE(at(rewardDialog).activeSelf());
    EXPECT_EQ(calls(), GetParam().calls);
    // Requests an ad without a new offer, so a grant after the answer can only come from the
    // declined action.
    manager().ADShowReward("Reward");
    answer("Reward");
    t.step();
    EXPECT_EQ(granted, 1) << "the declined action stays pending";
}

// OPPO expects ADShowNative because declining goes through the channel rules, where an
// interstitial becomes a native ad.
INSTANTIATE_TEST_SUITE_P(Channels, DeclinedOffer,
                         ::testing::Values(DeclineCase{"VIVO", {"ADShowChaPing"}}, DeclineCase{"MI", {"ADShowChaPing"}},
                                           DeclineCase{"OPPO", {"ADShowNative"}}),
                         [](const ::testing::TestParamInfo<DeclineCase>& info) { return std::string(info.param.channel); });

// Separate counters tell the two actions apart: a single one would also read 1 if the wrong action
// had run.
TEST_F(RewardDialogs, NewOfferReplacesThePendingActionWithoutRunningIt) {
    int first = 0;
    manager().ShowRewardPanel("观看广告增加金币", [&first] { ++first; });
    offer("观看广告增加生命值");
    click(rewardYes);
    answer("Reward");
    t.step();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(granted, 1);
}

// Repeated lookups, also after a scene load, must leave one listener on each button; with a second
// one a single click would be handled twice.
TEST_F(RewardDialogs, DialogsAreWiredOnceHoweverOftenTheyAreLookedUp) {
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(manager().RewardDialog(), &at(rewardDialog));
        ASSERT_EQ(manager().LoopDialog(), &at(loopDialog));
    }
    t.loadScene(R"({"objects": [{"name": "Next"}]})", "Next");
    manager().RewardDialog();
    for (const std::string& b : {rewardYes, rewardNo, loopYes, loopNo})
        EXPECT_EQ(button(b).onClick().size(), 1u) << b;
}

// Calls the receiver directly instead of posting to the inbox, so the grant and the resumed time
// come within the call and no step is needed.
TEST_F(RewardDialogs, AnswerGrantsThroughTheManagerInChargeWhicheverObjectHearsIt) {
    offer();
    click(rewardYes);
    manager().ReceiveRewardFromAndroid("Reward");
    EXPECT_EQ(granted, 1);
    EXPECT_EQ(timeScale(), 1.0f);
}

// A request the host never took gets no answer from it; the game must not stay frozen.
TEST_F(RewardDialogs, RequestTheHostRefusesIsAnsweredWithAFailureInTheNextFrame) {
    // The fake host refuses the call and the test posts no answer, so the message seen below has
    // to come from the game itself.
    host.failOn("ADShowReward");
    offer();
    click(rewardYes);
    EXPECT_EQ(timeScale(), 0.0f);
    EXPECT_TRUE(t.messagesNamed("ReceiveRewardFromAndroid").empty()) << "not answered within the call";
    t.step();
    EXPECT_EQ(timeScale(), 1.0f);
    EXPECT_EQ(granted, 0);
    ASSERT_EQ(t.messagesNamed("ReceiveRewardFromAndroid").size(), 1u);
    EXPECT_EQ(t.messagesNamed("ReceiveRewardFromAndroid")[0].arg, core::Value("fail"));
}

// A request the host took but never answers (its ad activity closed without
// a word) ends as a failed answer: a few seconds after the game is back in
// the foreground, or after a longer wait when it never left it. A scene
// loaded meanwhile stays frozen until then, as the manager outlives it.
struct UnansweredCase {
    const char* name;
    int backgroundFrames;  // the ad's activity holds the foreground this long; 0: never
    float waitAfter;       // seconds in the foreground before the failed answer
};

class UnansweredReward : public RewardDialogs, public testing::WithParamInterface<UnansweredCase> {};

// Time stands still at scale 0 during the wait, so the wait has to count real time; measured in
// game time it would never end.
TEST_P(UnansweredReward, EndsAsAFailedAnswerAfterSomeSecondsInTheForeground) {
    const UnansweredCase& c = GetParam();
    offer();
    click(rewardYes);
    t.step();
    if (c.backgroundFrames > 0) {
        t->setApplicationFocus(false);
        t.step(c.backgroundFrames);
        EXPECT_EQ(timeScale(), 0.0f) << "still waiting while the ad has the foreground";
        t->setApplicationFocus(true);
    }
    // The new scene brings its own AdManager, which removes itself. Neither that nor the load may
    // end the freeze or the wait of the manager in charge.
    t.loadScene(ads_testing::managerScene(), "Next");
    // Turns seconds into frames at 60 a second, then checks two frames to either side. A wait of 5
    // seconds would give 300 frames: still frozen after 298, released by 302.
    const int frames = static_cast<int>(c.waitAfter * 60);
    t.step(frames - 2);
    EXPECT_EQ(timeScale(), 0.0f) << "answered too early";
    EXPECT_TRUE(t.messagesNamed("ReceiveRewardFromAndroid").empty());
    t.step(4);
    EXPECT_EQ(timeScale(), 1.0f) << "still frozen " << c.waitAfter << " s after";
    ASSERT_EQ(t.messagesNamed("ReceiveRewardFromAndroid").size(), 1u);
    EXPECT_EQ(t.messagesNamed("ReceiveRewardFromAndroid")[0].arg, core::Value("fail"));
    EXPECT_EQ(granted, 0);
    // A hundred more seconds give a wait that had wrongly started again time to show itself.
    t.step(60 * 100);
    EXPECT_EQ(t.messagesNamed("ReceiveRewardFromAndroid").size(), 1u) << "one failed answer per request";
}

// The waits come from AdEmpty's own constants, so the cases follow a change there. The 60 * 40
// frames keep the ad in front for 40 seconds, none of which may count towards the wait after the
// return. The empty prefix leaves the suite name without one.
INSTANTIATE_TEST_SUITE_P(
    , UnansweredReward,
    testing::Values(UnansweredCase{"AfterTheAdHeldTheForeground", 60 * 40, AdEmpty::rewardAnswerWaitAfterReturn},
                    UnansweredCase{"WithoutEverLeavingTheForeground", 0, AdEmpty::rewardAnswerWaitInForeground}),
    [](const auto& info) { return std::string(info.param.name); });

// The one second spent back in the foreground has to stay shorter than
// rewardAnswerWaitAfterReturn, or the failed answer would come first. The 100 seconds after the
// real answer would expose a wait that was not ended.
TEST_F(RewardDialogs, AnAnswerInTimeEndsTheWaitWithoutASecondAnswer) {
    offer();
    click(rewardYes);
    t->setApplicationFocus(false);
    t.step(60);
    t->setApplicationFocus(true);
    t.step(60);
    answer("Reward");
    t.step(60 * 100);
    EXPECT_EQ(granted, 1);
    EXPECT_EQ(t.messagesNamed("ReceiveRewardFromAndroid").size(), 1u);
}

// The project lists Menu first, so loading it puts the surviving manager in the first scene.
// sendMessage still returns true: the message arrives, but no dialog opens and no ad is requested.
TEST_F(RewardDialogs, LoopOfferInTheFirstSceneDoesNothing) {
    ASSERT_TRUE(t->scenes().loadProjectJson(R"({"scenes": ["Menu", "Game"]})", "project.json").empty());
    t.loadScene(R"({"objects": []})", "Menu");
    listenAgain();
    EXPECT_TRUE(at("AdManager").sendMessage("ShowLoopDialog"));
    EXPECT_FALSE(shown(loopDialog));
    EXPECT_TRUE(calls().empty());
}

class LoopDialog : public RewardDialogs {
protected:
    // The base set-up comes first because it starts the manager. Game is second in the project's
    // list, so the offer may open there. Calls are cleared before the message, so calls() then
    // holds just what the offer did. A failed ASSERT here keeps the test body from running.
    void SetUp() override {
        RewardDialogs::SetUp();
        ASSERT_TRUE(t->scenes().loadProjectJson(R"({"scenes": ["Menu", "Game"]})", "project.json").empty());
        t.loadScene(R"({"objects": []})", "Game");
        listenAgain();
        ASSERT_TRUE(at("AdManager").sendMessage("ShowLoopDialog"));
    }
};

// Runs on VIVO, where ADShowNative(false) makes no host call, so the recorded call shows that the
// channel rule was passed over.
TEST_F(LoopDialog, OutsideTheFirstSceneShowsTheOfferAfterANativeAdOnEveryChannel) {
    EXPECT_TRUE(shown(loopDialog));
    EXPECT_EQ(calls(), (Lines{"ADShowNative"})) << "VIVO would refuse a native ad without apply";
}

TEST_F(LoopDialog, YesFreezesAndRequestsWithAnActionThatReplacesThePendingOne) {
    // Leaves a counting action pending, so that the zero at the end proves Button_Yes of the loop
    // dialog replaced it.
    offer();
    // Drops the ADShowNative call that SetUp recorded when the loop offer opened.
    host.clearCalls();
    click(loopYes);
    EXPECT_FALSE(shown(loopDialog));
    EXPECT_EQ(timeScale(), 0.0f);
    EXPECT_EQ(calls(), (Lines{"ADShowReward(Reward)"}));
    answer("Reward");
    t.step();
    EXPECT_EQ(granted, 0);
    EXPECT_EQ(timeScale(), 1.0f);
}

// Opening the loop offer does not freeze time, so after No the scale is still 1 without any
// answer.
TEST_F(LoopDialog, NoHidesTheOfferAndAsksForAnInterstitial) {
    host.clearCalls();
    click(loopNo);
    EXPECT_FALSE(shown(loopDialog));
    EXPECT_EQ(calls(), (Lines{"ADShowChaPing"}));
    EXPECT_EQ(timeScale(), 1.0f);
}

using RewardDialogsOnDesktop = ads_testing::DesktopAdsTest;

// With no host to take the request, the failed answer arrives on the next step and ends the
// freeze. Btn_Yes is called directly, as this fixture has no click helper.
TEST_F(RewardDialogsOnDesktop, EveryAcceptedAdIsAnsweredWithAFailureSoTheGamePlaysOn) {
    AdEmpty& m = startManager();
    int granted = 0;
    m.ShowRewardPanel("观看广告增加金币", [&granted] { ++granted; });
    m.Btn_Yes();
    EXPECT_EQ(t->time().timeScale(), 0.0f);
    t.step();
    EXPECT_EQ(t->time().timeScale(), 1.0f);
    EXPECT_EQ(granted, 0);
}

}  // namespace
