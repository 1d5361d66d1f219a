// The touch jump control of the test play scene ("GameCanvas/JumpButton"):
// its UIButton's press and release messages call PLPButtonFunction, which
// sends "StartJump" and "EndJump" to the controller.
#include <gtest/gtest.h>

#include "core/ui/ui_system.h"
#include "objects/button_function.h"
#include "play/play_test_scene.h"

using play_testing::PlayerTestAccess;
using play_testing::PlayScene;

namespace {

core::SceneObject& jumpButton(PlayScene& s) { return *s.root("GameCanvas")->find("JumpButton"); }
Pillarleap::PLPButtonFunction& function(PlayScene& s) {
    return *jumpButton(s).getComponent<Pillarleap::PLPButtonFunction>();
}
core::Vec2 buttonCentre(PlayScene& s) {
    return s.t->system<core::UiSystem>()->screenRectOf(jumpButton(s)).center();
}

// The character's jump messages and where they came from, in order.
std::vector<std::string> jumpRoad(PlayScene& s) {
    std::vector<std::string> out;
    for (const auto& m : s.t.messages())
        if (m.message == "StartJump" || m.message == "EndJump")
            out.push_back(m.message + "→" + m.target + (m.arg.isNone() ? "" : " " + m.arg.describe()));
    return out;
}

enum class Control { TouchButton, JumpKey };

void PrintTo(Control c, std::ostream* os) { *os << (c == Control::TouchButton ? "TouchButton" : "JumpKey"); }

class TouchJump : public ::testing::TestWithParam<Control> {};

// Press and release of the touch control launch a real jump exactly like the
// jump button of the virtual input.
TEST_P(TouchJump, PressAndReleaseLaunchARealJump) {
    PlayScene s;
    s.load();
    s.controller().playerAutoJump = false;
    s.t.step();
    s.unpause();
    ASSERT_GT(s.stepUntil([&] { return PlayerTestAccess::isLanded(s.hero()); }, 120), 0);
    s.t.step(5);
    s.t.clearMessages();
    auto* ui = s.t->system<core::UiSystem>();
    const core::Vec2 at = buttonCentre(s);

    if (GetParam() == Control::TouchButton) ASSERT_TRUE(ui->pointerDown(1, at)) << "the press missed the control";
    else s.t.press("Jump");
    s.t.step(20);
    EXPECT_TRUE(PlayerTestAccess::startJump(s.hero())) << "charging";
    const float charge = PlayerTestAccess::jumpPower(s.hero());
    if (GetParam() == Control::TouchButton) ui->pointerUp(1, at);
    else s.t.release("Jump");
    s.t.step();

    EXPECT_FALSE(PlayerTestAccess::isLanded(s.hero())) << "launched";
    const core::Vec2 v = s.heroBody().velocity();
    EXPECT_NEAR(v.x, 4.0f, 0.05f);
    // The charge as upward speed, less at most one physics step of gravity (4 × 9.81 × 0.02).
    EXPECT_LE(v.y, charge);
    EXPECT_GE(v.y, charge - 0.8f);
    // What reaches the character is the same either way; the touch control
    // goes through the controller by message.
    std::vector<std::string> road = jumpRoad(s);
    if (GetParam() == Control::TouchButton) {
        EXPECT_EQ(road, (std::vector<std::string>{"StartJump→GameController", "StartJump→Hero " + core::Value(false).describe(),
                                                  "EndJump→GameController", "EndJump→Hero"}));
    } else {
        EXPECT_EQ(road, (std::vector<std::string>{"StartJump→Hero " + core::Value(false).describe(), "EndJump→Hero"}));
    }
    EXPECT_EQ(s.t.logCount("has no receiver"), 0u);
}

INSTANTIATE_TEST_SUITE_P(, TouchJump, ::testing::Values(Control::TouchButton, Control::JumpKey),
                         [](const auto& info) {
                             return std::string(info.param == Control::TouchButton ? "TouchButton" : "JumpKey");
                         });

struct SettingCase {
    const char* name;
    const char* targetTag;
    const char* mouseDownFunction;
    const char* mouseUpFunction;
    std::vector<std::string> sent;  // messages that reach the controller
};

void PrintTo(const SettingCase& k, std::ostream* os) { *os << k.name; }

class TouchSettings : public ::testing::TestWithParam<SettingCase> {};

TEST_P(TouchSettings, SendsWhatItIsConfiguredToTheTargetFoundAtSetUp) {
    const SettingCase& k = GetParam();
    PlayScene s;
    s.load();
    // The game interface is hidden until the pause ends, so the control's set-up comes after this.
    function(s).targetTag = k.targetTag;
    function(s).mouseDownFunction = k.mouseDownFunction;
    function(s).mouseUpFunction = k.mouseUpFunction;
    s.t.step();
    s.unpause();
    s.t.step();
    s.t.clearMessages();
    auto* ui = s.t->system<core::UiSystem>();
    ASSERT_TRUE(ui->pointerDown(0, buttonCentre(s)));
    ui->pointerUp(0, buttonCentre(s));
    std::vector<std::string> sent;
    for (const auto& m : s.t.messages())
        if (m.target == "GameController") sent.push_back(m.message);
    EXPECT_EQ(sent, k.sent);
}

INSTANTIATE_TEST_SUITE_P(
    , TouchSettings,
    ::testing::Values(SettingCase{"Defaults", "GameController", "StartJump", "EndJump", {"StartJump", "EndJump"}},
                      SettingCase{"NoTargetAtSetUp", "Nobody", "StartJump", "EndJump", {}},
                      SettingCase{"OnlyOnPress", "GameController", "StartJump", "", {"StartJump"}},
                      SettingCase{"OtherMessages", "GameController", "UpdateScore", "LevelUp", {"UpdateScore", "LevelUp"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The target is found once: an object given the tag later is not picked up.
TEST(TouchTarget, ATargetCreatedAfterSetUpIsNotPickedUp) {
    PlayScene s;
    s.load();
    function(s).targetTag = "Later";
    s.t.step();
    s.unpause();
    s.t.step();
    core::SceneObject& later = s.t.scene().createObject("LateTarget");
    later.setTag("Later");
    s.t.clearMessages();
    function(s).ExecuteMouseDown();
    function(s).ExecuteMouseUp();
    EXPECT_TRUE(s.t.messages().empty());
}

// The game interface appears when the pause ends; a press that comes before
// the next frame's set-up of the control is not lost.
TEST(TouchTarget, APressBeforeTheControlsSetUpReachesTheController) {
    PlayScene s;
    s.load();
    s.t.step();
    s.host().sendMessage("Unpause");
    ASSERT_FALSE(function(s).hasStarted());
    s.t.clearMessages();
    auto* ui = s.t->system<core::UiSystem>();
    ASSERT_TRUE(ui->pointerDown(0, buttonCentre(s)));
    ui->pointerUp(0, buttonCentre(s));
    std::vector<std::string> sent;
    for (const auto& m : s.t.messages())
        if (m.target == "GameController") sent.push_back(m.message);
    EXPECT_EQ(sent, (std::vector<std::string>{"StartJump", "EndJump"}));
}

}  // namespace
