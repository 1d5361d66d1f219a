// The ad manager: one in charge across scene loads, the store channel the host
// reports, the channel rules and the host call and log line of every operation.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ads/ad_empty.h"
#include "ads/ads_fixture.h"

namespace {

using ads_testing::AdsTest;
using ads_testing::Lines;
using Channel = AdEmpty::platformName;

// Names a channel for failure messages and traces. The "?" is reached only by a value outside the
// three enumerators.
const char* nameOf(Channel c) {
    switch (c) {
        case Channel::VIVO: return "VIVO";
        case Channel::MI: return "MI";
        case Channel::OPPO: return "OPPO";
    }
    return "?";
}

// What one operation is expected to leave behind. Both lists are compared whole and in order, so
// an extra, missing or reordered entry fails the test.
struct Outcome {
    Lines calls;
    Lines log;
};

// What one operation does on each channel.
struct OperationCase {
    const char* name;
    // Gets both the manager and the engine, because the static operations are called with the
    // engine alone and leave the manager argument unused.
    std::function<void(AdEmpty&, core::Engine&)> run;
    Outcome onVivo;
    Outcome onMi;
    Outcome onOppo;

    // MI and OPPO are picked by name and anything else falls through to onVivo, just as VIVO is
    // the channel expected for an unrecognised report.
    const Outcome& on(Channel c) const { return c == Channel::MI ? onMi : c == Channel::OPPO ? onOppo : onVivo; }
};

// Builds a row whose outcome does not depend on the channel, by copying one outcome into all three
// slots.
OperationCase everywhere(const char* name, std::function<void(AdEmpty&, core::Engine&)> run, Outcome outcome) {
    return {name, std::move(run), outcome, outcome, outcome};
}

const Outcome nativeAd{{"ADShowNative"}, {"ADShowNative"}};
// A refusal makes no host call but still writes a log line, which tells it apart from an operation
// that never ran.
const Outcome nativeRefused{{}, {"非小米平台，原生已禁用"}};
const Outcome interstitial{{"ADShowChaPing"}, {"ADShowChaPing"}};
// The OPPO form of an interstitial: the host is asked for a native ad instead, and the line about
// the conversion comes after the native ad's own line.
const Outcome interstitialAsNative{{"ADShowNative"}, {"ADShowNative", "OPPO平台插屏自动转化为原生"}};

// Two rows depend on the channel: ADShowNative(false) reaches the host on MI only, while true gets
// through everywhere, and ADShowChaPing turns into a native ad on OPPO. The static forms of both
// expect the plain outcome on all three channels, so these rules do not apply to them. Host method
// and log line can differ: Btn_CloseNativeAd calls DestroyNativeAd but logs CloseNativeAd, and
// ADShowQuit logs nothing.
std::vector<OperationCase> operations() {
    return {
        everywhere("ADShowKaiPing", [](AdEmpty& m, core::Engine&) { m.ADShowKaiPing(); }, {{"ADShowKaiPing"}, {"ADShowKaiPing"}}),
        everywhere("ADShowBanner", [](AdEmpty& m, core::Engine&) { m.ADShowBanner(); }, {{"ADShowBanner"}, {"ADShowBanner"}}),
        everywhere("ADShowReward", [](AdEmpty& m, core::Engine&) { m.ADShowReward("Reward"); },
                   {{"ADShowReward(Reward)"}, {"ADShowReward:Reward"}}),
        {"ADShowNative(false)", [](AdEmpty& m, core::Engine&) { m.ADShowNative(false); }, nativeRefused, nativeAd, nativeRefused},
        everywhere("ADShowNative(true)", [](AdEmpty& m, core::Engine&) { m.ADShowNative(true); }, nativeAd),
        everywhere("ADShowNative_IntervalTime", [](AdEmpty& m, core::Engine&) { m.ADShowNative_IntervalTime(); },
                   {{"ADShowNative_IntervalTime"}, {"ADShowNative_IntervalTime"}}),
        everywhere("ADShowNative_IntervalNumber", [](AdEmpty& m, core::Engine&) { m.ADShowNative_IntervalNumber(); },
                   {{"ADShowNative_IntervalNumber"}, {"ADShowNative_IntervalNumber"}}),
        {"ADShowChaPing", [](AdEmpty& m, core::Engine&) { m.ADShowChaPing(); }, interstitial, interstitial, interstitialAsNative},
        everywhere("ADShowQuit", [](AdEmpty& m, core::Engine&) { m.ADShowQuit(); }, {{"ADShowQuit"}, {}}),
        everywhere("ADShowMoreExciting", [](AdEmpty& m, core::Engine&) { m.ADShowMoreExciting(); },
                   {{"MoreExciting"}, {"ADShowMoreExciting"}}),
        everywhere("ADShowMobileType", [](AdEmpty& m, core::Engine&) { m.ADShowMobileType(); },
                   {{"ADShowMobileType"}, {"ADShowMobileType"}}),
        everywhere("YinSiZhengCe", [](AdEmpty& m, core::Engine&) { m.YinSiZhengCe(); }, {{"YinSiZhengCe"}, {"YinSiZhengCe"}}),
        everywhere("Btn_EnableShowBanner", [](AdEmpty& m, core::Engine&) { m.Btn_EnableShowBanner(); },
                   {{"EnableShowBanner"}, {"EnableShowBanner"}}),
        everywhere("Btn_DisableShowBanner", [](AdEmpty& m, core::Engine&) { m.Btn_DisableShowBanner(); },
                   {{"DisableShowBanner"}, {"DisableShowBanner"}}),
        everywhere("Btn_CloseNativeAd", [](AdEmpty& m, core::Engine&) { m.Btn_CloseNativeAd(); },
                   {{"DestroyNativeAd"}, {"CloseNativeAd"}}),
        everywhere("ADShowKaiPing_Static", [](AdEmpty&, core::Engine& e) { AdEmpty::ADShowKaiPing_Static(e); },
                   {{"ADShowKaiPing"}, {"ADShowKaiPing"}}),
        everywhere("ADShowBanner_Static", [](AdEmpty&, core::Engine& e) { AdEmpty::ADShowBanner_Static(e); },
                   {{"ADShowBanner"}, {"ADShowBanner"}}),
        everywhere("ADShowNative_Static", [](AdEmpty&, core::Engine& e) { AdEmpty::ADShowNative_Static(e); }, nativeAd),
        everywhere("ADShowNative_IntervalTime_Static",
                   [](AdEmpty&, core::Engine& e) { AdEmpty::ADShowNative_IntervalTime_Static(e); },
                   {{"ADShowNative_IntervalTime"}, {"ADShowNative_IntervalTime"}}),
        everywhere("ADShowNative_IntervalNumber_Static",
                   [](AdEmpty&, core::Engine& e) { AdEmpty::ADShowNative_IntervalNumber_Static(e); },
                   {{"ADShowNative_IntervalNumber"}, {"ADShowNative_IntervalNumber"}}),
        everywhere("ADShowChaPing_Static", [](AdEmpty&, core::Engine& e) { AdEmpty::ADShowChaPing_Static(e); }, interstitial),
        everywhere("ADShowQuit_Static", [](AdEmpty&, core::Engine& e) { AdEmpty::ADShowQuit_Static(e); }, {{"ADShowQuit"}, {}}),
        everywhere("ADShowMoreExciting_Static", [](AdEmpty&, core::Engine& e) { AdEmpty::ADShowMoreExciting_Static(e); },
                   {{"MoreExciting"}, {"ADShowMoreExciting"}}),
        everywhere("ADShowMobileType_Static", [](AdEmpty&, core::Engine& e) { AdEmpty::ADShowMobileType_Static(e); },
                   {{"ADShowMobileType"}, {"ADShowMobileType"}}),
        everywhere("YinSiZhengCe_Static", [](AdEmpty&, core::Engine& e) { AdEmpty::YinSiZhengCe_Static(e); },
                   {{"YinSiZhengCe"}, {"YinSiZhengCe"}}),
    };
}

// How a host reports its channel, and which channel the manager makes of it.
struct ChannelCase {
    // Doubles as the gtest name of the case, so it must be unique and made of letters, digits or
    // underscores.
    const char* label;
    std::optional<std::string> reported;  // nullopt: the host has no such field
    // False makes the fake host unreachable. The reported channel must then be ignored, as in the
    // noHost case, where OPPO is reported and VIVO expected.
    bool reachable;
    Channel expected;
};

// gtest finds this overload by argument-dependent lookup and prints the label; without it a
// failing case would be shown as raw bytes.
void PrintTo(const ChannelCase& c, std::ostream* os) { *os << c.label; }

class ChannelRules : public AdsTest, public ::testing::WithParamInterface<ChannelCase> {};

// Starts one manager for the reported channel and runs the whole table on it in order. With "oppo"
// reported the expected channel is VIVO, so ADShowChaPing must call ADShowChaPing and not
// ADShowNative.
TEST_P(ChannelRules, EveryOperationMakesItsHostCallAndWritesItsLogLine) {
    const ChannelCase& c = GetParam();
    // Must come before startManager, since the manager reads its channel while its scene loads.
    host.setReachable(c.reachable);
    AdEmpty& m = startManager(c.reported);
    // Stops here on a wrong channel, which would otherwise make the channel-dependent rows fail
    // with misleading messages.
    ASSERT_EQ(m.CurrentPlatform(), c.expected) << "reported " << c.reported.value_or("(nothing)") << ", expected "
                                               << nameOf(c.expected) << ", got " << nameOf(m.CurrentPlatform());
    for (const OperationCase& op : operations()) {
        SCOPED_TRACE(std::string(op.name) + " on " + nameOf(c.expected));
        // Clears the calls and the log, so that the lists below hold the entries of this operation
        // alone.
        listenAgain();
        op.run(m, t.engine());
        const Outcome& want = op.on(c.expected);
        EXPECT_EQ(calls(), want.calls);
        EXPECT_EQ(logLines(), want.log);
    }
}

// Matching is exact: "MI" and "OPPO" lead away from VIVO, while another letter case, an unknown
// name or a missing field ends at VIVO. The last argument turns the label into the test name.
INSTANTIATE_TEST_SUITE_P(
    Channels, ChannelRules,
    ::testing::Values(ChannelCase{"VIVO", "VIVO", true, Channel::VIVO}, ChannelCase{"MI", "MI", true, Channel::MI},
                      ChannelCase{"OPPO", "OPPO", true, Channel::OPPO},
                      ChannelCase{"unknown", "HUAWEI", true, Channel::VIVO},
                      ChannelCase{"empty", "", true, Channel::VIVO},
                      ChannelCase{"lowerOppo", "oppo", true, Channel::VIVO},
                      ChannelCase{"mixedCaseMi", "Mi", true, Channel::VIVO},
                      ChannelCase{"noField", std::nullopt, true, Channel::VIVO},
                      // Outside Android: no host, yet the rules and the log lines stay.
                      ChannelCase{"noHost", "OPPO", false, Channel::VIVO}),
    [](const ::testing::TestParamInfo<ChannelCase>& info) { return std::string(info.param.label); });

// The result of sendMessage does not tell whether an ad was shown: on OPPO, ADShowNative with
// false is refused, yet true is expected. Three messages therefore leave three log lines but two
// host calls.
TEST_F(AdsTest, OperationsAreReachableByNameAsEditorBindingsCallThem) {
    startManager("OPPO");
    core::SceneObject& object = at("AdManager");
    EXPECT_TRUE(object.sendMessage("ADShowNative", core::Value(false)));
    EXPECT_TRUE(object.sendMessage("ADShowReward", core::Value("Reward")));
    EXPECT_TRUE(object.sendMessage("ADShowMoreExciting"));
    EXPECT_EQ(calls(), (Lines{"ADShowReward(Reward)", "MoreExciting"}));
    EXPECT_EQ(logLines(), (Lines{"非小米平台，原生已禁用", "ADShowReward:Reward", "ADShowMoreExciting"}));
}

// Loads the scene directly instead of through startManager, which would run the set-up and switch
// the log back on, hiding the two states compared here.
TEST_F(AdsTest, FirstManagerTakesChargeKeepsItsObjectAcrossLoadsAndSwitchesTheLogOffAtSetUp) {
    host.setStaticString("platformName", "MI");
    // Loading runs the manager's awake step but not its set-up, which waits for the first frame.
    t.loadScene(ads_testing::managerScene(), "First");
    // Before its set-up the manager still writes to the log, and the lines stay readable after.
    EXPECT_EQ(logLines(), (Lines{"awake()...", "赋值自身instance"}));
    EXPECT_TRUE(t->log().enabled());
    t.step();
    EXPECT_FALSE(t->log().enabled());
    t->log().info("dropped");
    EXPECT_EQ(logLines(), (Lines{"awake()...", "赋值自身instance"})) << "every later line is discarded";

    AdEmpty* first = AdEmpty::Instance;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(&first->object(), &at("AdManager"));
    // This scene has no manager of its own, so an AdManager found afterwards can only be the one
    // carried over.
    t.loadScene(R"({"objects": [{"name": "Other"}]})", "Second");
    t.step();
    EXPECT_EQ(AdEmpty::Instance, first);
    EXPECT_EQ(&at("AdManager"), &first->object()) << "the manager's object with its dialogs survives the load";
    // at() throws when a path leads nowhere, so this checks that the inactive dialog came along
    // with its manager.
    EXPECT_NO_THROW(at("AdManager/CustomCanvas/Panel/RewardDialog"));
    EXPECT_FALSE(t->log().enabled()) << "the log stays off for the rest of the run";
}

TEST_F(AdsTest, SecondManagerOfALaterSceneRemovesItselfAndChangesNothing) {
    AdEmpty& first = startManager("OPPO");
    // Differs from the channel the first manager read, so a second reading that reached the first
    // manager would show as MI.
    host.setStaticString("platformName", "MI");
    // The second manager sits below Holder, so the test can see its own object go while the parent
    // stays.
    t.loadScene(ads_testing::sceneWith(R"({"name": "Holder", "children": [)" + std::string(ads_testing::managerObject) + "]}"),
                "Second");
    EXPECT_EQ(logLines(), (Lines{"awake()...", "销毁自身"}));
    // Removal takes effect as the frame ends, so the children are counted only after a step.
    t.step();
    EXPECT_EQ(t.scene().findRoot("Holder")->children().size(), 0u) << "the second manager's object is gone";
    EXPECT_EQ(AdEmpty::Instance, &first);
    EXPECT_EQ(first.CurrentPlatform(), Channel::OPPO) << "the channel is not read again";
    EXPECT_TRUE(calls().empty());
}

// Covers the handover: destroy marks the object, the step removes it and clears Instance, and the
// next manager loaded takes the free place.
TEST_F(AdsTest, InstanceIsClearedWhenTheManagerGoesAndATakerCanFollow) {
    startManager();
    at("AdManager").destroy();
    EXPECT_NE(AdEmpty::Instance, nullptr) << "a destroyed object stays reachable until the frame ends";
    t.step();
    EXPECT_EQ(AdEmpty::Instance, nullptr);

    // The first manager ran on the default VIVO, so finding OPPO later proves that its successor
    // read the host itself.
    host.setStaticString("platformName", "OPPO");
    t.loadScene(ads_testing::managerScene(), "Again");
    // No step is needed before this check: Instance is set and the channel read during the load.
    ASSERT_NE(AdEmpty::Instance, nullptr);
    EXPECT_EQ(AdEmpty::Instance->CurrentPlatform(), Channel::OPPO);
}

TEST_F(AdsTest, LoadingPanelShowsForTwoRealSecondsAlsoWhileTimeStandsStill) {
    t.loadScene(ads_testing::sceneWith(std::string(ads_testing::managerObject) +
                                       R"(, {"name": "Loading", "active": false}, {"name": "Other", "active": false})"));
    t.step();
    // With the scale at 0 a wait in game time would never end, so a panel that hides shows that
    // real time is counted.
    t->time().setTimeScale(0);
    AdEmpty& m = manager();
    m.Input(&at("Loading"));
    EXPECT_TRUE(at("Loading").activeSelf()) << "the panel shows at once";
    t.step(60);  // one second at the fixed frame time
    m.Input(&at("Other"));
    EXPECT_TRUE(at("Loading").activeSelf());
    t.step(70);
    EXPECT_FALSE(at("Loading").activeSelf()) << "hidden after 2 seconds of real time, with the time scale at 0";
    EXPECT_TRUE(at("Other").activeSelf()) << "each call runs its own routine";
    t.step(60);
    EXPECT_FALSE(at("Other").activeSelf());
    // Showing and hiding the panels must leave the time scale as it was.
    EXPECT_EQ(timeScale(), 0.0f);
}

using AdEmptyOnDesktop = ads_testing::DesktopAdsTest;

// The host is null here, not merely unreachable as in the noHost case. There is no call list to
// compare, so apart from the channel the test passes when nothing throws or crashes.
TEST_F(AdEmptyOnDesktop, NoHostLeavesTheChannelAtVivoAndEveryCallWithoutEffect) {
    AdEmpty& m = startManager();
    EXPECT_EQ(m.CurrentPlatform(), Channel::VIVO);
    m.ADShowChaPing();
    m.Btn_CloseNativeAd();
    AdEmpty::ADShowNative_Static(t.engine());
    // One more frame, so that work the calls may have put off also runs without a host.
    t.step();
}

}  // namespace
