// Leaving the game in the middle of a charge, one table for every way it
// can happen: on the test play scene and on the shipped game, the charge held
// with a key, with a finger on the touch jump control or as a held virtual
// button, and the window losing focus, minimised or the app sent to the
// background. Each way pauses the run, drops the charge and launches nothing,
// loses nothing stored, and plays on as before once the player is back.
//
// Each row names the game it plays and how the charge is held; each game has
// its own checks (the test scene's launch sounds and the pitch the charge
// bent; the shipped game's pause screen, crouch pose and store file).
#include <string>

#include <gtest/gtest.h>

#include "core/kernel/scene_manager.h"
#include "desktop/desktop_play.h"
#include "desktop/focused_game.h"
#include "progress/stored_keys.h"
#include "reliability/stored_game.h"

namespace {

using desktop_testing::DesktopPlay;
using desktop_testing::FocusedGame;
using play_testing::GameControllerTestAccess;
using play_testing::PlayerTestAccess;
using reliability::StoredGame;
using reliability::StoredValues;
using reliability::describe;
using reliability::storedValues;

constexpr int kSecond = 60;  // frames at the fixed frame time

enum class Game {
    TestScene,  // the test play scene, its events handed to the pump at once
    Shipped,    // the shipped game on a store file, its events through SDL's queue
};
enum class Hold { Key, Finger, Button };

struct MidChargeCase {
    const char* name;
    Game game;
    Hold hold;
    SDL_Event away;
    SDL_Event back;  // the test scene's way back; the shipped game's rows come back every way SDL says it
};

void PrintTo(const MidChargeCase& c, std::ostream* os) { *os << c.name; }

SDL_Event key(Uint32 type, SDL_Keycode sym) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    return e;
}
SDL_Event window(Uint8 which) { return DesktopPlay::windowEvent(which); }
SDL_Event app(Uint32 type) { return DesktopPlay::appEvent(type); }
void pushKey(Uint32 type, SDL_Keycode sym) { StoredGame::push(key(type, sym)); }


const SDL_Event backEvents[] = {window(SDL_WINDOWEVENT_RESTORED), window(SDL_WINDOWEVENT_FOCUS_GAINED),
                                window(SDL_WINDOWEVENT_SHOWN), app(SDL_APP_DIDENTERFOREGROUND)};

// On the test play scene: the character stays on its column, the power bar
// hides and nothing is launched, whether the charge is held with a key (whose
// release the pump reports on the loss) or with a finger on the touch jump
// control (which the UI lets go of at once). The player's own release,
// coming in later, launches nothing either; back and resumed, the next jump
// goes as any other.
void onTheTestScene(const MidChargeCase& c) {
    DesktopPlay s;
    s.load();
    // Columns 4 apart at one height: a full charge flies onto the next one.
    s.controller().columnGapRange = {4, 4};
    s.controller().columnHeightRange = {-2, -2};
    s.t.step();
    s.unpause();
    ASSERT_GT(s.stepUntil([&] { return PlayerTestAccess::isLanded(s.hero()); }, 120), 0);
    s.t.step(10);
    core::SceneObject* column = s.heroObject().parent();
    ASSERT_NE(column, nullptr);

    // The touch jump control's centre, in SDL's normalised touch coordinates.
    const core::Rect button = s.ui->screenRectOf(*s.root("GameCanvas")->find("JumpButton"));
    const core::PixelSize out = s.ui->outputSize();
    SDL_Event finger{};
    finger.tfinger.touchId = 1;
    finger.tfinger.fingerId = 3;
    finger.tfinger.x = button.center().x / static_cast<float>(out.width);
    finger.tfinger.y = button.center().y / static_cast<float>(out.height);
    const auto press = [&](bool down) {
        if (c.hold == Hold::Key) {
            s.pump.handle(key(down ? SDL_KEYDOWN : SDL_KEYUP, SDLK_SPACE));
        } else {
            finger.type = down ? SDL_FINGERDOWN : SDL_FINGERUP;
            s.pump.handle(finger);
        }
    };

    press(true);
    s.t.step(10);
    ASSERT_TRUE(PlayerTestAccess::startJump(s.hero())) << "charging";
    ASSERT_TRUE(s.powerBar().activeSelf());
    const std::size_t launches = s.played("endJump");
    s.t.clearMessages();

    s.pump.handle(c.away);
    s.t.step();
    EXPECT_FALSE(PlayerTestAccess::startJump(s.hero())) << "the charge is dropped";
    EXPECT_TRUE(PlayerTestAccess::isLanded(s.hero())) << "and the character stands where it stood";
    EXPECT_EQ(s.heroObject().parent(), column);
    EXPECT_FALSE(s.powerBar().activeSelf()) << "power bar";
    EXPECT_TRUE(GameControllerTestAccess::isPaused(s.controller()));
    EXPECT_EQ(s.t->time().timeScale(), 0.0f);

    // The player lets go while away, then comes back and resumes.
    press(false);
    s.t.step(30);
    s.pump.handle(c.back);
    s.t.step();
    s.unpause();
    s.t.step(30);
    EXPECT_EQ(s.played("endJump"), launches) << "nothing was launched";
    for (const auto& m : s.t.messages()) EXPECT_FALSE(m.target == "Hero" && m.message == "EndJump");
    EXPECT_EQ(s.heroObject().parent(), column)
        << "still on its column, at " << play_testing::str(s.heroObject().position());
    EXPECT_EQ(s.heroBody().velocity().x, 0.0f);
    EXPECT_FALSE(s.powerBar().activeSelf());
    EXPECT_EQ(s.sound().getPitch(), 1.0f) << "the pitch the charge bent is undone";

    // The next jump is a jump like any other.
    s.t.press("Jump");
    ASSERT_GT(s.stepUntil([&] { return !PlayerTestAccess::isLanded(s.hero()); }, 120), 0) << "no launch";
    s.t.release("Jump");
    ASSERT_GT(s.stepUntil([&] { return PlayerTestAccess::isLanded(s.hero()); }, 240), 0)
        << "never landed; at " << play_testing::str(s.heroObject().position());
    EXPECT_NE(s.heroObject().parent(), column) << "on the next column";
    EXPECT_EQ(GameControllerTestAccess::currentDistance(s.controller()), 1);
}

// On the shipped game, with a finger on the touch jump control or the Space
// key: the run pauses, the finger is let go and no stored value is lost;
// coming back leaves the run paused until the player resumes it, and the
// game then plays on and stores as before.
void onTheShippedGame(const MidChargeCase& c) {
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
    if (c.hold == Hold::Finger) StoredGame::pushFinger(SDL_FINGERDOWN, at.x / 540, at.y / 960);
    else pushKey(SDL_KEYDOWN, SDLK_SPACE);
    ASSERT_TRUE(game.idle(10));
    ASSERT_TRUE(game.shown("GameCanvas/PowerBar")) << "charging; " << game.status();
    StoredGame::push(c.away);
    ASSERT_TRUE(game.idle(1));
    EXPECT_FALSE(game.engine().applicationFocused());
    EXPECT_EQ(game.engine().time().timeScale(), 0.0f) << "leaving mid-run pauses it; " << game.status();
    EXPECT_TRUE(game.shown("PauseCanvas"));
    EXPECT_FALSE(game.shown("GameCanvas/PowerBar")) << "the charge is dropped";
    // The finger or key comes up while the game is away (its press was already let go).
    if (c.hold == Hold::Finger) StoredGame::pushFinger(SDL_FINGERUP, at.x / 540, at.y / 960);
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

// On the shipped game with the jump held as a virtual button: the held
// button is let go, the run goes on once the player is back, and the file
// holds everything stored before and after.
void onTheShippedGameHeldButton(const MidChargeCase& c) {
    StoredGame game;
    game.load("Game");
    ASSERT_TRUE(game.playUntilTokens(90 * kSecond)) << game.status();
    const StoredValues before = storedValues(game.engine().prefs());

    game.stopBot();
    game.engine().input().pressButton("Jump");
    ASSERT_TRUE(game.idle(5));
    StoredGame::push(c.away);
    ASSERT_TRUE(game.idle(1));
    EXPECT_FALSE(game.engine().input().getButton("Jump")) << c.name << " must let go of a held button";
    // Away for a while: frames go on (a window loop keeps pumping while minimised).
    ASSERT_TRUE(game.idle(3 * kSecond));
    for (const SDL_Event& back : backEvents) StoredGame::push(back);
    ASSERT_TRUE(game.play(10 * kSecond)) << "no quit was asked";

    ASSERT_TRUE(game.jumpIntoTheGap()) << "the run must still end in a game over after coming back";
    const StoredValues atGameOver = storedValues(game.engine().prefs());
    for (const auto& [key, value] : before)
        EXPECT_TRUE(atGameOver.count(key)) << key << " was stored before leaving and is gone: " << describe(atGameOver);
    EXPECT_TRUE(atGameOver.count(Pillarleap::Keys::highScore("Game"))) << describe(atGameOver);

    const StoredValues reopened = game.closeAndReopen();
    EXPECT_EQ(describe(reopened), describe(atGameOver)) << "the file must hold what the game had stored";
    EXPECT_EQ(game.bootLog().count("cannot"), 0u);
}

class LeavingMidCharge : public ::testing::TestWithParam<MidChargeCase> {};

TEST_P(LeavingMidCharge, PausesDropsTheChargeLaunchesNothingAndLosesNothing) {
    const MidChargeCase& c = GetParam();
    if (c.game == Game::TestScene) onTheTestScene(c);
    else if (c.hold == Hold::Button) onTheShippedGameHeldButton(c);
    else onTheShippedGame(c);
}

const SDL_Event none{};

INSTANTIATE_TEST_SUITE_P(
    , LeavingMidCharge,
    ::testing::Values(
        MidChargeCase{"TestSceneKeyFocusLost", Game::TestScene, Hold::Key, window(SDL_WINDOWEVENT_FOCUS_LOST),
                      window(SDL_WINDOWEVENT_FOCUS_GAINED)},
        MidChargeCase{"TestSceneKeyMinimised", Game::TestScene, Hold::Key, window(SDL_WINDOWEVENT_MINIMIZED),
                      window(SDL_WINDOWEVENT_RESTORED)},
        MidChargeCase{"TestSceneKeyBackground", Game::TestScene, Hold::Key, app(SDL_APP_WILLENTERBACKGROUND),
                      app(SDL_APP_DIDENTERFOREGROUND)},
        MidChargeCase{"TestSceneFingerFocusLost", Game::TestScene, Hold::Finger, window(SDL_WINDOWEVENT_FOCUS_LOST),
                      window(SDL_WINDOWEVENT_FOCUS_GAINED)},
        MidChargeCase{"TestSceneFingerMinimised", Game::TestScene, Hold::Finger, window(SDL_WINDOWEVENT_MINIMIZED),
                      window(SDL_WINDOWEVENT_RESTORED)},
        MidChargeCase{"TestSceneFingerBackground", Game::TestScene, Hold::Finger, app(SDL_APP_WILLENTERBACKGROUND),
                      app(SDL_APP_DIDENTERFOREGROUND)},
        MidChargeCase{"ShippedFingerFocusLost", Game::Shipped, Hold::Finger, window(SDL_WINDOWEVENT_FOCUS_LOST), none},
        MidChargeCase{"ShippedFingerMinimised", Game::Shipped, Hold::Finger, window(SDL_WINDOWEVENT_MINIMIZED), none},
        MidChargeCase{"ShippedFingerBackground", Game::Shipped, Hold::Finger, app(SDL_APP_DIDENTERBACKGROUND), none},
        MidChargeCase{"ShippedKeyFocusLost", Game::Shipped, Hold::Key, window(SDL_WINDOWEVENT_FOCUS_LOST), none},
        MidChargeCase{"ShippedKeyMinimised", Game::Shipped, Hold::Key, window(SDL_WINDOWEVENT_MINIMIZED), none},
        MidChargeCase{"ShippedKeyBackground", Game::Shipped, Hold::Key, app(SDL_APP_DIDENTERBACKGROUND), none},
        MidChargeCase{"ShippedButtonFocusLost", Game::Shipped, Hold::Button, window(SDL_WINDOWEVENT_FOCUS_LOST), none},
        MidChargeCase{"ShippedButtonMinimised", Game::Shipped, Hold::Button, window(SDL_WINDOWEVENT_MINIMIZED), none},
        MidChargeCase{"ShippedButtonWillEnterBackground", Game::Shipped, Hold::Button,
                      app(SDL_APP_WILLENTERBACKGROUND), none},
        MidChargeCase{"ShippedButtonDidEnterBackground", Game::Shipped, Hold::Button, app(SDL_APP_DIDENTERBACKGROUND),
                      none}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
