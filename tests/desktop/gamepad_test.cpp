// Gamepads through SDL's game controller API, on SDL's virtual joystick (no
// hardware): the shipped input map gives each pad button its virtual buttons,
// a press and release of A charges one jump and launches once in the play
// scene, and pads plugged in and pulled out during a run are opened and
// closed without leaving a button held.
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/input/input.h"
#include "core/log/log.h"
#include "core/kernel/project.h"
#include "desktop/desktop_play.h"
#include "kit/test_game.h"
#include "support/game.h"

namespace {

using desktop_testing::DesktopPlay;
using play_testing::PlayerTestAccess;

// A pad SDL sees as plugged in, with the standard controller layout.
class VirtualPad {
public:
    VirtualPad() {
        const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                    SDL_CONTROLLER_BUTTON_MAX, 0);
        if (index < 0) return;
        id_ = SDL_JoystickGetDeviceInstanceID(index);
        joystick_ = SDL_JoystickOpen(index);
    }
    ~VirtualPad() { unplug(); }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    bool plugged() const { return joystick_ != nullptr; }
    // Takes effect with the next SDL_PumpEvents (the event pump's pump()).
    void set(SDL_GameControllerButton button, bool down) {
        SDL_JoystickSetVirtualButton(joystick_, button, down ? SDL_PRESSED : SDL_RELEASED);
    }
    void unplug() {
        if (!joystick_) return;
        SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id_) SDL_JoystickDetachVirtual(i);
    }

private:
    SDL_JoystickID id_ = -1;
    SDL_Joystick* joystick_ = nullptr;
};

// The pump opens pads whatever has the window's focus: the tests have no window.
void allowPadsWithoutFocus() { SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1"); }

std::map<std::string, std::vector<std::string>> shippedInputMap() {
    const std::string file = std::string(PL_SOURCE_DATA) + "/project.json";
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    core::Project project;
    std::vector<std::string> errors;
    EXPECT_TRUE(core::parseProject(text.str(), file, project, errors)) << ::testing::PrintToString(errors);
    return project.input;
}

struct MapCase {
    const char* name;
    SDL_GameControllerButton button;
    std::vector<std::string> buttons;  // the virtual buttons it holds, in name order
};

void PrintTo(const MapCase& c, std::ostream* os) { *os << c.name; }

class ShippedPadMap : public ::testing::TestWithParam<MapCase> {};

TEST_P(ShippedPadMap, APadButtonHoldsItsVirtualButtonsWhileDown) {
    allowPadsWithoutFocus();
    core::Log log;
    log.setSink({});
    core::Input input{log};
    const auto map = shippedInputMap();
    for (const auto& [name, keys] : map) input.defineButton(name, keys);
    core::SdlEventPump pump{input};
    ASSERT_TRUE(pump.enableGamepads()) << SDL_GetError();
    VirtualPad pad;
    ASSERT_TRUE(pad.plugged()) << SDL_GetError();
    pump.pump();
    ASSERT_EQ(pump.gamepadCount(), 1);

    auto held = [&] {
        std::vector<std::string> names;
        for (const auto& [name, keys] : map)
            if (input.getButton(name)) names.push_back(name);
        return names;
    };
    pad.set(GetParam().button, true);
    pump.pump();
    input.beginFrame();
    EXPECT_EQ(held(), GetParam().buttons) << "while " << GetParam().name << " is down";
    pad.set(GetParam().button, false);
    pump.pump();
    input.beginFrame();
    input.beginFrame();
    EXPECT_EQ(held(), std::vector<std::string>{}) << "after " << GetParam().name << " is let go";
}

INSTANTIATE_TEST_SUITE_P(
    , ShippedPadMap,
    ::testing::Values(MapCase{"A", SDL_CONTROLLER_BUTTON_A, {"Jump", "Submit"}},
                      MapCase{"B", SDL_CONTROLLER_BUTTON_B, {"Cancel"}},
                      MapCase{"Start", SDL_CONTROLLER_BUTTON_START, {"Cancel"}},
                      MapCase{"X", SDL_CONTROLLER_BUTTON_X, {"Restart", "Retry", "Statistics"}},
                      MapCase{"Y", SDL_CONTROLLER_BUTTON_Y, {"Characters", "Continue"}},
                      MapCase{"Back", SDL_CONTROLLER_BUTTON_BACK, {"Home", "Quit"}},
                      MapCase{"LeftShoulder", SDL_CONTROLLER_BUTTON_LEFTSHOULDER, {"Sound"}},
                      MapCase{"DpadLeft", SDL_CONTROLLER_BUTTON_DPAD_LEFT, {"Left"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The play scene, charged by pad A the way a Space key charges it.
struct PadPlay : DesktopPlay {
    PadPlay() {
        allowPadsWithoutFocus();
        t->input().defineButton("Jump", {"Space", "Gamepad A"});
        enabled = pump.enableGamepads();
    }
    void landAndSettle() {
        load();
        controller().playerAutoJump = false;
        t.step();
        unpause();
        ASSERT_GT(stepUntil([&] { return PlayerTestAccess::isLanded(hero()); }, 120), 0) << "the hero never landed";
        t.step(5);
        t.clearMessages();
    }
    std::vector<std::string> heroJumps() {
        std::vector<std::string> out;
        for (const auto& m : t.messages())
            if (m.target == "Hero" && (m.message == "StartJump" || m.message == "EndJump")) out.push_back(m.message);
        return out;
    }
    // One frame as the window loop runs it: SDL's events first.
    void frame(int count = 1) {
        for (int i = 0; i < count; ++i) {
            pump.pump();
            t.step();
        }
    }
    bool enabled = false;
};

TEST(Gamepad, APressAndReleaseOfAChargesOneJumpAndLaunchesOnce) {
    PadPlay s;
    ASSERT_TRUE(s.enabled) << SDL_GetError();
    ASSERT_NO_FATAL_FAILURE(s.landAndSettle());
    VirtualPad pad;
    ASSERT_TRUE(pad.plugged()) << SDL_GetError();
    s.frame();
    ASSERT_EQ(s.pump.gamepadCount(), 1);

    pad.set(SDL_CONTROLLER_BUTTON_A, true);
    s.frame(20);
    EXPECT_TRUE(PlayerTestAccess::startJump(s.hero())) << "charging while A is held";
    EXPECT_GT(PlayerTestAccess::jumpPower(s.hero()), 0.0f) << "the charge grows";
    pad.set(SDL_CONTROLLER_BUTTON_A, false);
    s.frame(4);

    EXPECT_EQ(s.heroJumps(), (std::vector<std::string>{"StartJump", "EndJump"})) << "one charge start, one launch";
    EXPECT_EQ(s.played("startJump"), 1u);
    EXPECT_EQ(s.played("endJump"), 1u);
    EXPECT_FALSE(PlayerTestAccess::isLanded(s.hero())) << "in the air after the launch";
}

TEST(Gamepad, PadsPluggedInAndPulledOutDuringARunAreOpenedAndClosed) {
    PadPlay s;
    ASSERT_TRUE(s.enabled) << SDL_GetError();
    ASSERT_NO_FATAL_FAILURE(s.landAndSettle());
    s.frame();
    EXPECT_EQ(s.pump.gamepadCount(), 0);

    {
        VirtualPad first, second;
        ASSERT_TRUE(first.plugged() && second.plugged()) << SDL_GetError();
        s.frame();
        EXPECT_EQ(s.pump.gamepadCount(), 2) << "both pads plugged in mid-run are opened";
        // Both hold A; pulling one out leaves the charge to the other.
        first.set(SDL_CONTROLLER_BUTTON_A, true);
        second.set(SDL_CONTROLLER_BUTTON_A, true);
        s.frame(10);
        first.unplug();
        s.frame(5);
        EXPECT_EQ(s.pump.gamepadCount(), 1);
        EXPECT_EQ(s.heroJumps(), std::vector<std::string>{"StartJump"}) << "still charging on the second pad";
        // Pulled out mid-charge: nothing stays held; the release reaches the
        // character, whose charge the loss of control has dropped already.
        second.unplug();
        s.frame(4);
        EXPECT_EQ(s.pump.gamepadCount(), 0);
        EXPECT_FALSE(s.t->input().getButton("Jump")) << "no button left held by a pad that is gone";
        EXPECT_EQ(s.heroJumps(), (std::vector<std::string>{"StartJump", "EndJump"}));
        EXPECT_TRUE(PlayerTestAccess::isLanded(s.hero())) << "the release launched nothing";
        s.unpause();
    }

    VirtualPad again;
    ASSERT_TRUE(again.plugged()) << SDL_GetError();
    s.frame();
    EXPECT_EQ(s.pump.gamepadCount(), 1) << "a pad plugged in again is opened again";
    again.set(SDL_CONTROLLER_BUTTON_A, true);
    s.frame();
    EXPECT_TRUE(s.t->input().getButton("Jump")) << "and its A holds Jump";
    again.set(SDL_CONTROLLER_BUTTON_A, false);
    s.frame();
    EXPECT_FALSE(s.t->input().getButton("Jump"));
}

// A pad pulled out mid-charge is a loss of control, as consoles treat it:
// the charge is dropped, not launched by the release, and the game pauses.
// One of two pads pulled out while the other holds the charge is not.
TEST(Gamepad, PulledOutMidChargeDropsTheChargeAndPauses) {
    PadPlay s;
    ASSERT_TRUE(s.enabled) << SDL_GetError();
    ASSERT_NO_FATAL_FAILURE(s.landAndSettle());
    VirtualPad pad;
    ASSERT_TRUE(pad.plugged()) << SDL_GetError();
    s.frame();
    pad.set(SDL_CONTROLLER_BUTTON_A, true);
    s.frame(10);
    ASSERT_TRUE(PlayerTestAccess::startJump(s.hero())) << "charging";
    pad.unplug();
    s.frame(3);
    EXPECT_FALSE(PlayerTestAccess::startJump(s.hero())) << "the charge is dropped";
    EXPECT_TRUE(PlayerTestAccess::isLanded(s.hero())) << "and nothing is launched";
    EXPECT_EQ(s.played("endJump"), 0u);
    EXPECT_TRUE(play_testing::GameControllerTestAccess::isPaused(s.controller())) << "the game pauses";
    EXPECT_EQ(s.t->time().timeScale(), 0.0f);
    EXPECT_TRUE(s.t->applicationFocused()) << "the window keeps its focus";
}

TEST(Gamepad, AnIdlePadPulledOutWhileAnotherChargesLeavesTheRunAlone) {
    PadPlay s;
    ASSERT_TRUE(s.enabled) << SDL_GetError();
    ASSERT_NO_FATAL_FAILURE(s.landAndSettle());
    VirtualPad playing, idle;
    ASSERT_TRUE(playing.plugged() && idle.plugged()) << SDL_GetError();
    s.frame();
    playing.set(SDL_CONTROLLER_BUTTON_A, true);
    s.frame(10);
    idle.unplug();
    s.frame(3);
    EXPECT_TRUE(PlayerTestAccess::startJump(s.hero())) << "still charging";
    EXPECT_FALSE(play_testing::GameControllerTestAccess::isPaused(s.controller()));
    playing.set(SDL_CONTROLLER_BUTTON_A, false);
    s.frame(3);
    EXPECT_EQ(s.played("endJump"), 1u) << "and the release launches";
}

// A window's pads start after its first frame is shown; a pad plugged in
// before the game started is opened then, and plays.
TEST(Gamepad, APadPluggedInBeforeStartIsOpenedWhenPadsStart) {
    allowPadsWithoutFocus();
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();  // to plug the pad in beforehand
    {
        VirtualPad pad;
        ASSERT_TRUE(pad.plugged()) << SDL_GetError();
        testing_support::Game game(testing_support::TestGame::shipped().withGamepads());
        auto& events = game.windowEvents();
        game->input().defineButton("Jump", {"Space", "Gamepad A"});
        events.pump();
        EXPECT_FALSE(events.gamepadsStarted());
        EXPECT_EQ(game.pump().gamepadCount(), 0) << "no pad is opened before pads start";

        ASSERT_TRUE(events.startGamepads()) << SDL_GetError();
        EXPECT_TRUE(events.startGamepads()) << "a second call keeps them";
        events.pump();
        ASSERT_EQ(game.pump().gamepadCount(), 1) << "the pad plugged in beforehand is opened";
        pad.set(SDL_CONTROLLER_BUTTON_A, true);
        events.pump();
        game->input().beginFrame();
        EXPECT_TRUE(game->input().getButton("Jump"));
        pad.set(SDL_CONTROLLER_BUTTON_A, false);
        events.pump();
    }
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

// A session that does not listen to pads never starts them.
TEST(Gamepad, PadsStartOnlyWhereTheWindowListensToThem) {
    testing_support::Game game(testing_support::TestGame::shipped().withPump());
    EXPECT_FALSE(game.windowEvents().startGamepads());
    EXPECT_FALSE(game.windowEvents().gamepadsStarted());
}

}  // namespace
