// One press, one event: a tap on the full-screen touch jump control, sent as
// SDL sends it (each real press mirrored by a synthetic one of the other
// kind), charges one jump and launches once, through the event pump and the
// UI as the executable routes them.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/ui/ui_rect.h"
#include "desktop/desktop_play.h"

namespace {

using desktop_testing::DesktopPlay;
using play_testing::PlayerTestAccess;

// A finger at (x, y) of the output, in SDL's normalised touch coordinates.
SDL_Event finger(Uint32 type, SDL_TouchID device, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = device;
    e.tfinger.fingerId = 4;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// The mouse at window point (x, y); `which` SDL_TOUCH_MOUSEID marks one SDL made up from a touch.
SDL_Event mouse(Uint32 type, Uint32 which, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.which = which;
        e.motion.x = x;
        e.motion.y = y;
        e.motion.state = SDL_BUTTON_LMASK;
    } else {
        e.button.which = which;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
    }
    return e;
}

enum class Tap { Touch, Mouse };

struct TapCase {
    const char* name;
    Tap tap;
};

void PrintTo(const TapCase& c, std::ostream* os) { *os << c.name; }

class OnePress : public ::testing::TestWithParam<TapCase> {};

TEST_P(OnePress, ATapChargesOneJumpAndLaunchesOnce) {
    DesktopPlay s;
    s.load();
    s.controller().playerAutoJump = false;
    // Stretched over the whole screen, as the play scene's touch jump control is.
    core::UIRect& rect = *s.root("GameCanvas")->find("JumpButton")->getComponent<core::UIRect>();
    rect.anchorMin = {0, 0};
    rect.anchorMax = {1, 1};
    rect.pivot = {0.5f, 0.5f};
    rect.offset = {0, 0};
    rect.size = {0, 0};
    s.t.step();
    s.unpause();
    ASSERT_GT(s.stepUntil([&] { return PlayerTestAccess::isLanded(s.hero()); }, 120), 0) << "the hero never landed";
    s.t.step(5);
    s.t.clearMessages();

    // Output 90 × 160: the window point (45, 80) is the touch point (0.5, 0.5).
    const bool byMouse = GetParam().tap == Tap::Mouse;
    const std::vector<SDL_Event> down =
        byMouse ? std::vector<SDL_Event>{mouse(SDL_MOUSEBUTTONDOWN, 0, 45, 80),
                                         finger(SDL_FINGERDOWN, SDL_MOUSE_TOUCHID, 0.5f, 0.5f)}
                : std::vector<SDL_Event>{finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f),
                                         mouse(SDL_MOUSEMOTION, SDL_TOUCH_MOUSEID, 45, 80),
                                         mouse(SDL_MOUSEBUTTONDOWN, SDL_TOUCH_MOUSEID, 45, 80)};
    const std::vector<SDL_Event> up =
        byMouse ? std::vector<SDL_Event>{mouse(SDL_MOUSEBUTTONUP, 0, 45, 80),
                                         finger(SDL_FINGERUP, SDL_MOUSE_TOUCHID, 0.5f, 0.5f)}
                : std::vector<SDL_Event>{finger(SDL_FINGERUP, 1, 0.5f, 0.5f),
                                         mouse(SDL_MOUSEBUTTONUP, SDL_TOUCH_MOUSEID, 45, 80)};

    for (const SDL_Event& e : down) s.pump.handle(e);
    s.t.step(20);
    EXPECT_TRUE(PlayerTestAccess::startJump(s.hero())) << "charging after the press";
    EXPECT_GT(PlayerTestAccess::jumpPower(s.hero()), 0.0f) << "the charge grows";
    for (const SDL_Event& e : up) s.pump.handle(e);
    s.t.step();
    s.t.step(3);

    std::vector<std::string> toHero;
    for (const auto& m : s.t.messages())
        if (m.target == "Hero" && (m.message == "StartJump" || m.message == "EndJump")) toHero.push_back(m.message);
    EXPECT_EQ(toHero, (std::vector<std::string>{"StartJump", "EndJump"})) << "one charge start, one launch";
    EXPECT_EQ(s.played("startJump"), 1u) << "charge sounds";
    EXPECT_EQ(s.played("endJump"), 1u) << "launch sounds";
    EXPECT_FALSE(PlayerTestAccess::isLanded(s.hero())) << "in the air after the launch";
    EXPECT_GT(s.heroBody().velocity().x, 0.0f) << "moving on towards the next column";
    EXPECT_EQ(s.t.logCount("has no receiver"), 0u);
}

INSTANTIATE_TEST_SUITE_P(, OnePress,
                         ::testing::Values(TapCase{"Touch", Tap::Touch}, TapCase{"Mouse", Tap::Mouse}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
