// Application focus, from the engine's notification to the shipped game.
//
// The engine's focus notification: who hears it, how often, and what the
// engine's own facilities do with it (held buttons, UI presses, the sound).
//
// The window's focus events reaching Engine::setApplicationFocus through the
// event pump, as the executable's window loop wires them: leaving mid-run,
// with a finger holding the touch jump control, pauses the run, lets go of
// the finger and loses no stored value; coming back leaves the run paused
// until the player resumes it, and the game then plays on and stores as before.
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "core/audio/audio_device.h"
#include "core/audio/audio_module.h"
#include "core/message/reflect.h"
#include "core/scene/component_fields.h"
#include "core/scene/component_types.h"
#include "core/ui/ui_button.h"
#include "core/ui/ui_module.h"
#include "core/ui/ui_system.h"
#include "reliability/stored_game.h"
#include "support/test_engine.h"

namespace {

// Writes down every focus change it hears; may make an object or fail while hearing one.
class FocusListener : public core::Component {
public:
    static void describe(core::TypeBuilder<FocusListener>& t) {
        t.name("FocusListener");
        t.field("spawn", &FocusListener::spawn);
        t.field("fail", &FocusListener::fail);
    }
    bool spawn = false;
    bool fail = false;
    std::vector<bool> heard;

    void onApplicationFocus(bool focused) override {
        heard.push_back(focused);
        if (spawn) object().scene().createObject("Spawned").addComponent<FocusListener>();
        if (fail) throw std::runtime_error("listener broke");
    }
};

class ApplicationFocus : public ::testing::Test {
protected:
    ApplicationFocus() {
        t->types().add<FocusListener>();
        t->log().setSink({});
    }
    std::vector<bool> heardBy(std::string_view path) { return t.object(path).getComponent<FocusListener>()->heard; }

    testing_support::TestEngine t;
};

TEST_F(ApplicationFocus, EnabledListenersOnActiveObjectsHearEachChangeOnce) {
    t.loadScene(R"({"objects": [
      {"name": "Active", "components": [{"type": "FocusListener"}],
       "children": [{"name": "Child", "components": [{"type": "FocusListener"}]}]},
      {"name": "Inactive", "active": false, "components": [{"type": "FocusListener"}]},
      {"name": "Disabled", "components": [{"type": "FocusListener"}]}]})");
    t.scene().findRoot("Disabled")->getComponent<FocusListener>()->setEnabled(false);
    t.step();

    for (bool focused : {false, false, true, true, false}) t->setApplicationFocus(focused);

    const std::vector<bool> changes{false, true, false};
    EXPECT_EQ(heardBy("Active"), changes);
    EXPECT_EQ(heardBy("Active/Child"), changes);
    EXPECT_TRUE(t.scene().findRoot("Inactive")->getComponent<FocusListener>()->heard.empty());
    EXPECT_TRUE(t.scene().findRoot("Disabled")->getComponent<FocusListener>()->heard.empty());
    EXPECT_FALSE(t->applicationFocused());
}

// A listener's answer may change the scene or fail; the others still hear it.
TEST_F(ApplicationFocus, AListenerThatFailsOrMakesObjectsStopsNoOther) {
    t.loadScene(R"({"objects": [
      {"name": "Failing", "components": [{"type": "FocusListener", "fail": true}]},
      {"name": "Spawning", "components": [{"type": "FocusListener", "spawn": true}]},
      {"name": "Plain", "components": [{"type": "FocusListener"}]}]})");
    t.step();

    t->setApplicationFocus(false);

    EXPECT_EQ(heardBy("Failing"), std::vector<bool>{false});
    EXPECT_EQ(heardBy("Spawning"), std::vector<bool>{false});
    EXPECT_EQ(heardBy("Plain"), std::vector<bool>{false});
    EXPECT_EQ(t.logCount("FocusListener.onApplicationFocus on \"Failing\" failed: listener broke"), 1u);
    EXPECT_TRUE(t.object("Spawned").getComponent<FocusListener>()->heard.empty())
        << "made during the notification: not part of it";
}

TEST_F(ApplicationFocus, LetsGoOfButtonsAndPressesAndPausesTheSound) {
    core::installUi(t.engine());
    auto& audio = core::installAudio(t.engine(), core::AudioDevice::openNull(t->log()));
    t->input().defineButton("Jump", {"Space"});
    t.loadScene(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}],
      "children": [{"name": "Button", "components": [{"type": "UIRect", "anchorMin": [0, 0], "anchorMax": [1, 1],
        "size": [0, 0]}, {"type": "UIImage"}, {"type": "UIButton"}]}]}]})");
    t.step();
    auto* ui = t->system<core::UiSystem>();
    auto& button = *t.object("Canvas/Button").getComponent<core::UIButton>();
    std::vector<std::string> events;
    button.onPress().add([&] { events.push_back("press"); });
    button.onRelease().add([&] { events.push_back("release"); });
    button.onClick().add([&] { events.push_back("click"); });
    ASSERT_TRUE(ui->pointerDown(1, {10, 10})) << "the press missed the button";
    t->input().keyDown("Space");
    t.step();

    t->setApplicationFocus(false);
    ui->pointerUp(1, {10, 10});  // the finger lifted while away
    t.step();

    EXPECT_EQ(events, (std::vector<std::string>{"press", "release"})) << "released without a click";
    EXPECT_TRUE(t->input().getButtonUp("Jump")) << "the held key let go";
    EXPECT_FALSE(t->input().getButton("Jump"));
    EXPECT_TRUE(audio.device().paused());
    t->setApplicationFocus(true);
    EXPECT_FALSE(audio.device().paused());
}

}  // namespace

namespace reliability {
namespace {

constexpr int kSecond = 60;

class FocusedGame : public StoredGame {
public:
    bool shown(const std::string& path) {
        core::SceneObject* o = engine().scene().find(path);
        return o && o->activeInHierarchy();
    }
    core::Vec2 centreOf(const std::string& path) {
        core::SceneObject* o = engine().scene().find(path);
        return o ? ui().screenRectOf(*o).center() : core::Vec2{-1, -1};
    }
};

struct Departure {
    const char* name;
    Uint32 type;
    Uint8 windowEvent;
};

const Departure departures[] = {
    {"FocusLost", SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_LOST},
    {"Minimised", SDL_WINDOWEVENT, SDL_WINDOWEVENT_MINIMIZED},
    {"Background", SDL_APP_DIDENTERBACKGROUND, 0},
};

// What holds the jump while the game goes away: a finger on the touch jump
// control, or the Space key.
enum class Holder { Finger, Key };

void PrintTo(const Departure& d, std::ostream* os) { *os << d.name; }
void PrintTo(Holder h, std::ostream* os) { *os << (h == Holder::Finger ? "finger" : "key"); }

void pushKey(Uint32 type, SDL_Keycode sym) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    StoredGame::push(e);
}

class LeavingMidRun : public testing::TestWithParam<std::tuple<Departure, Holder>> {};

TEST_P(LeavingMidRun, PausesLetsGoOfTheChargeAndLosesNothing) {
    const auto& [d, holder] = GetParam();
    FocusedGame game;
    game.load("Game");
    ASSERT_TRUE(game.playUntilTokens(90 * kSecond)) << game.status();
    game.stopBot();
    for (int i = 0; i < 10 * kSecond && !(game.engine().scene().findWithTag("Player") &&
                                          game.engine().scene().findWithTag("Player")->parent());
         ++i)
        ASSERT_TRUE(game.idle(1));
    ASSERT_TRUE(game.shown("GameCanvas/JumpControl")) << game.status();
    core::SceneObject* player = game.engine().scene().findWithTag("Player");
    core::SceneObject* column = player->parent();
    ASSERT_NE(column, nullptr) << game.status();
    const StoredValues before = storedValues(game.engine().prefs());

    // Charging, with a finger on the touch jump control or with the key.
    const core::Vec2 at = game.centreOf("GameCanvas/JumpControl");
    if (holder == Holder::Finger) StoredGame::pushFinger(SDL_FINGERDOWN, at.x / 540, at.y / 960);
    else pushKey(SDL_KEYDOWN, SDLK_SPACE);
    ASSERT_TRUE(game.idle(10));
    ASSERT_TRUE(game.shown("GameCanvas/PowerBar")) << "charging; " << game.status();
    if (d.type == SDL_WINDOWEVENT) StoredGame::pushWindowEvent(d.windowEvent);
    else StoredGame::pushAppEvent(d.type);
    ASSERT_TRUE(game.idle(1));
    EXPECT_FALSE(game.engine().applicationFocused());
    EXPECT_EQ(game.engine().time().timeScale(), 0.0f) << "leaving mid-run pauses it; " << game.status();
    EXPECT_TRUE(game.shown("PauseCanvas"));
    EXPECT_FALSE(game.shown("GameCanvas/PowerBar")) << "the charge is dropped";
    // The finger or key comes up while the game is away (its press was already let go).
    if (holder == Holder::Finger) StoredGame::pushFinger(SDL_FINGERUP, at.x / 540, at.y / 960);
    else pushKey(SDL_KEYUP, SDLK_SPACE);
    ASSERT_TRUE(game.idle(3 * kSecond));
    EXPECT_EQ(game.engine().time().timeScale(), 0.0f) << "still paused while away";

    StoredGame::pushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    StoredGame::pushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    ASSERT_TRUE(game.idle(kSecond));
    EXPECT_TRUE(game.engine().applicationFocused());
    EXPECT_EQ(game.engine().time().timeScale(), 0.0f) << "coming back leaves the run paused";
    EXPECT_EQ(describe(storedValues(game.engine().prefs())), describe(before));
    // Resumed by the player: the character stands where it stood, nothing was launched.
    pushKey(SDL_KEYDOWN, SDLK_ESCAPE);
    pushKey(SDL_KEYUP, SDLK_ESCAPE);
    ASSERT_TRUE(game.idle(kSecond));
    EXPECT_EQ(game.engine().time().timeScale(), 1.0f) << game.status();
    EXPECT_EQ(player->parent(), column) << "no jump was launched; " << game.status();
    // Up from the crouch of the charge (a clip that holds its last pose), standing as before it.
    const core::Vec3 pose = player->find("Sprite")->localScale();
    EXPECT_NEAR(pose.x, 0.6f, 1e-3f);
    EXPECT_NEAR(pose.y, 0.6f, 1e-3f);

    // The bot plays on: the next jumps land as any others.
    ASSERT_TRUE(game.play(10 * kSecond));
    ASSERT_NE(game.bot(), nullptr);
    EXPECT_GT(game.bot()->stats().landings, 0) << game.status();
    EXPECT_NE(player->parent(), column) << game.status();
    const StoredValues stored = storedValues(game.engine().prefs());
    for (const auto& [key, value] : before)
        EXPECT_TRUE(stored.count(key)) << key << " was stored before leaving and is gone: " << describe(stored);
    EXPECT_EQ(describe(game.closeAndReopen()), describe(stored));
}

INSTANTIATE_TEST_SUITE_P(WindowFocus, LeavingMidRun,
                         testing::Combine(testing::ValuesIn(departures), testing::Values(Holder::Finger, Holder::Key)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Holder::Finger ? "WithAFinger" : "WithTheKey");
                         });

// Leaving on every screen that is not a run (menus, the game-over screen)
// changes nothing there and loses nothing.
TEST(WindowFocus, LeavingOnEveryOtherScreenIsHarmless) {
    FocusedGame game;
    game.load("Game");
    ASSERT_TRUE(game.playUntilTokens(90 * kSecond)) << game.status();
    ASSERT_TRUE(game.jumpIntoTheGap()) << game.status();
    for (const char* scene : {"", "MainMenu", "Characters", "Statistics"}) {
        SCOPED_TRACE(*scene ? scene : "game over");
        if (*scene) game.load(scene);
        ASSERT_TRUE(game.idle(2)) << "a screen may store on showing itself; that is not what is looked at";
        const StoredValues before = storedValues(game.engine().prefs());
        const bool gameOver = game.gameOverShown();
        StoredGame::pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
        StoredGame::pushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
        ASSERT_TRUE(game.idle(kSecond));
        StoredGame::pushWindowEvent(SDL_WINDOWEVENT_RESTORED);
        ASSERT_TRUE(game.idle(kSecond));
        EXPECT_EQ(game.gameOverShown(), gameOver);
        EXPECT_EQ(describe(storedValues(game.engine().prefs())), describe(before));
    }
    const StoredValues stored = storedValues(game.engine().prefs());
    EXPECT_EQ(describe(game.closeAndReopen()), describe(stored));
}

}  // namespace
}  // namespace reliability
