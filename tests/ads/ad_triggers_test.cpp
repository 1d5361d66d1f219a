// The trigger components: interstitials when a screen shows, and an object
// kept only on the OPPO channel.
#include <string>

#include <gtest/gtest.h>

#include "ads/ads_fixture.h"

namespace {

using ads_testing::AdsTest;
using ads_testing::Lines;

// Places each trigger component in a scene loaded after the ad manager's and reads what it did
// from the object's state, the host calls and the log. The manager survives that load, so the
// component finds it in charge; the tests without a manager expect no request at all. startManager
// clears both records and turns the log back on, so what is compared comes from the trigger's
// scene alone.
struct PlatCase {
    const char* channel;
    bool staysActive;
    Lines log;
};

void PrintTo(const PlatCase& c, std::ostream* os) { *os << c.channel; }

class PlatByChannel : public AdsTest, public ::testing::WithParamInterface<PlatCase> {};

TEST_P(PlatByChannel, KeepsItsObjectOnlyOnOppo) {
    // The manager has to be in charge before the component's scene loads, since without one the
    // component leaves its object active.
    startManager(GetParam().channel);
    t.loadScene(ads_testing::sceneWith(R"({"name": "OppoOnly", "components": [{"type": "plat"}]})"), "Menu");
    t.step();
    EXPECT_EQ(at("OppoOnly").activeSelf(), GetParam().staysActive);
    EXPECT_EQ(logLines(), GetParam().log);
    t.step(3);
    EXPECT_EQ(at("OppoOnly").activeSelf(), GetParam().staysActive) << "it acts once and stays that way";
}

// The lower-case oppo is not recognised as a channel, so the manager falls back to VIVO and the
// object is hidden.
INSTANTIATE_TEST_SUITE_P(Channels, PlatByChannel,
                         ::testing::Values(PlatCase{"OPPO", true, {}}, PlatCase{"VIVO", false, {"成功设置"}},
                                           PlatCase{"MI", false, {"成功设置"}},
                                           PlatCase{"oppo", false, {"成功设置"}}),
                         [](const ::testing::TestParamInfo<PlatCase>& info) { return std::string(info.param.channel); });

TEST_F(AdsTest, PlatWithoutManagerLeavesItsObjectActive) {
    t.loadScene(ads_testing::sceneWith(R"({"name": "OppoOnly", "components": [{"type": "plat"}]})"));
    t.step();
    EXPECT_TRUE(at("OppoOnly").activeSelf());
    EXPECT_EQ(t.logCount("成功设置"), 0u);
}

TEST_F(AdsTest, ChapingAdAsksForAnInterstitialEachTimeItsObjectIsActivated) {
    startManager("VIVO");
    t.loadScene(ads_testing::sceneWith(R"({"name": "Screen", "active": false, "components": [{"type": "chapingAD"}]})"),
                "Menu");
    t.step();
    EXPECT_TRUE(calls().empty()) << "an inactive object asks for nothing";
    for (int i = 0; i < 3; ++i) {
        at("Screen").setActive(true);
        t.step();
        // Switching the object off again makes the next round a fresh activation, so three rounds
        // give exactly three requests.
        at("Screen").setActive(false);
    }
    EXPECT_EQ(calls(), (Lines{"ADShowChaPing", "ADShowChaPing", "ADShowChaPing"}));
}

TEST_F(AdsTest, ChapingAdOnAnObjectActiveAtLoadAsksOnce) {
    startManager("VIVO");
    t.loadScene(ads_testing::sceneWith(R"({"name": "Screen", "components": [{"type": "chapingAD"}]})"), "Menu");
    // Several frames pass to show that the request belongs to the activation and is not repeated
    // each frame.
    t.step(3);
    EXPECT_EQ(calls(), (Lines{"ADShowChaPing"}));
}

TEST_F(AdsTest, GameOverOnOppoLogsThenGetsANativeAdInsteadOfAnInterstitial) {
    startManager("OPPO");
    t.loadScene(ads_testing::sceneWith(R"({"name": "GameOverScreen", "components": [{"type": "GameOver"}]})"), "Game");
    // Read without stepping a frame, so the component must act during the load. Its own line comes
    // first, followed by the two lines of an interstitial turned into a native ad.
    EXPECT_EQ(logLines(), (Lines{"游戏结束", "ADShowNative", "OPPO平台插屏自动转化为原生"}));
    EXPECT_EQ(calls(), (Lines{"ADShowNative"}));
}

TEST_F(AdsTest, TriggersWithoutManagerAskForNothingButGameOverStillLogs) {
    t.loadScene(ads_testing::sceneWith(R"({"name": "GameOverScreen", "components": [{"type": "GameOver"}]},
                                          {"name": "Screen", "components": [{"type": "chapingAD"}]})"));
    t.step();
    // The one line comes from GameOver itself; no line of the manager's operations may follow it.
    EXPECT_EQ(logLines(), (Lines{"游戏结束"}));
    EXPECT_TRUE(calls().empty());
}

}  // namespace
