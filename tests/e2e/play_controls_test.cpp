// The shipped play scene's controls as a keyboard or pad player meets them,
// through the shipped input map: every button of the game-over screen and of
// the pause panel answers a key and a pad button, the pad's A (which also
// jumps) picks nothing on the game-over screen, a restart needs a press made
// after the screen appeared, a pause drops a charge under way, a run left
// from the pause panel keeps its records, the main menu reached from there
// runs in time, and the main menu's quit control ends the game.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/prefs/pref_store.h"
#include "core/render/render_system.h"
#include "e2e/data_sources.h"
#include "support/game.h"
#include "progress/stored_keys.h"
#include "support/param_name.h"
#include "support/temp_dir.h"

namespace {

using testing_support::Game;

// A key (an SDL key name, or a pad button's name in the input map) pressed
// for one frame and let go.
void tap(Game& game, const std::string& key) {
    game.engine().input().keyDown(key);
    game.engine().step(1);
    game.engine().input().keyUp(key);
    game.engine().step(2);
}

// The shipped play scene resumed, the character on its first column.
void playing(Game& game) {
    game.load("Game");
    game.engine().step(1);
    tap(game, "Escape");
    ASSERT_EQ(game.engine().time().timeScale(), 1.0f) << "resumed";
    ASSERT_TRUE(game.waitForLanding());
    game.engine().step(10);
}

void gameOver(Game& game) {
    ASSERT_NO_FATAL_FAILURE(playing(game));
    ASSERT_TRUE(game.jumpIntoTheGap()) << "the game-over screen never came";
    ASSERT_TRUE(game.shown("GameOverCanvas/ButtonContinue"));
}

enum class After { Continued, Restarted, MainMenu, StillOver };

struct GameOverKey {
    const char* key;
    After after;
};

void PrintTo(const GameOverKey& c, std::ostream* os) { *os << c.key; }

class GameOverKeys : public ::testing::TestWithParam<GameOverKey> {};

TEST_P(GameOverKeys, EachButtonOfTheScreenHasAKeyAndAPadButton) {
    Game game(testing_support::TestGame::shipped(PL_SOURCE_DATA));
    ASSERT_NO_FATAL_FAILURE(gameOver(game));
    tap(game, GetParam().key);
    switch (GetParam().after) {
        case After::Continued:
            EXPECT_EQ(game.engine().scenes().currentName(), "Game");
            EXPECT_FALSE(game.shown("GameOverCanvas")) << "the continue closes the screen";
            EXPECT_TRUE(game.shown("GameCanvas"));
            EXPECT_EQ(game.controller()->continues, 0) << "and uses the continue";
            break;
        case After::Restarted:
            EXPECT_EQ(game.engine().scenes().currentName(), "Game");
            EXPECT_FALSE(game.shown("GameOverCanvas"));
            EXPECT_TRUE(game.shown("PauseCanvas")) << "a new run, which starts paused";
            EXPECT_EQ(game.controller()->continues, 1);
            break;
        case After::MainMenu:
            EXPECT_EQ(game.engine().scenes().currentName(), "MainMenu");
            break;
        case After::StillOver:
            EXPECT_TRUE(game.shown("GameOverCanvas")) << "a jump press picks nothing";
            EXPECT_TRUE(game.shown("GameOverCanvas/ButtonContinue")) << "the continue is still there";
            EXPECT_EQ(game.controller()->continues, 1);
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(, GameOverKeys,
                         ::testing::Values(GameOverKey{"C", After::Continued}, GameOverKey{"Gamepad Y", After::Continued},
                                           GameOverKey{"Return", After::Restarted}, GameOverKey{"R", After::Restarted},
                                           GameOverKey{"Gamepad X", After::Restarted},
                                           GameOverKey{"Escape", After::MainMenu}, GameOverKey{"H", After::MainMenu},
                                           GameOverKey{"Gamepad B", After::MainMenu},
                                           GameOverKey{"Gamepad Back", After::MainMenu},
                                           GameOverKey{"Gamepad A", After::StillOver},
                                           GameOverKey{"Space", After::StillOver}),
                         testing_support::PrintedName{});

TEST(GameOverRestart, NeedsAPressMadeAfterTheScreenAppeared) {
    Game game(testing_support::TestGame::shipped(PL_SOURCE_DATA));
    ASSERT_NO_FATAL_FAILURE(playing(game));
    // Held from before the fall, through the screen coming up.
    game.engine().input().keyDown("Return");
    ASSERT_TRUE(game.jumpIntoTheGap());
    game.engine().step(30);
    EXPECT_TRUE(game.shown("GameOverCanvas")) << "a press held from before the screen restarts nothing";
    game.engine().input().keyUp("Return");
    game.engine().step(2);
    EXPECT_TRUE(game.shown("GameOverCanvas")) << "nor does letting go of it";
    tap(game, "Return");
    EXPECT_FALSE(game.shown("GameOverCanvas"));
    EXPECT_TRUE(game.shown("PauseCanvas")) << "a press made on the screen restarts";
}

struct PauseKey {
    const char* key;
    const char* scene;  // after the press
    bool paused;        // still (or again) paused
    bool restarted;     // a fresh run: the scene loaded again
};

void PrintTo(const PauseKey& c, std::ostream* os) { *os << c.key; }

class PausePanelKeys : public ::testing::TestWithParam<PauseKey> {};

TEST_P(PausePanelKeys, EachButtonOfThePanelHasAKeyAndAPadButton) {
    Game game(testing_support::TestGame::shipped(PL_SOURCE_DATA));
    game.load("Game");
    game.engine().step(2);
    ASSERT_TRUE(game.shown("PauseCanvas"));
    const Pillarleap::PLPGameController* before = game.controller();
    tap(game, GetParam().key);
    EXPECT_EQ(game.engine().scenes().currentName(), GetParam().scene);
    if (std::string(GetParam().scene) != "Game") return;
    EXPECT_EQ(game.shown("PauseCanvas"), GetParam().paused);
    EXPECT_EQ(game.controller() != before, GetParam().restarted);
}

INSTANTIATE_TEST_SUITE_P(, PausePanelKeys,
                         ::testing::Values(PauseKey{"Escape", "Game", false, false},
                                           PauseKey{"Gamepad Start", "Game", false, false},
                                           PauseKey{"R", "Game", true, true}, PauseKey{"Gamepad X", "Game", true, true},
                                           PauseKey{"H", "MainMenu", false, false},
                                           PauseKey{"Gamepad Back", "MainMenu", false, false},
                                           // Enter, which restarts after a fall, leaves a paused run alone.
                                           PauseKey{"Return", "Game", true, false}),
                         testing_support::PrintedName{});

TEST(PausePanelSwitches, SoundAndMusicAnswerTheirKeys) {
    Game game(testing_support::TestGame::shipped(PL_SOURCE_DATA));
    game.load("Game");
    game.engine().step(2);
    const float sound = game.engine().prefs().getFloat("SoundVolume", 1);
    const float music = game.engine().prefs().getFloat("MusicVolume", 1);
    tap(game, "S");
    EXPECT_NE(game.engine().prefs().getFloat("SoundVolume", 1), sound) << "S switches the sound";
    tap(game, "Gamepad RightShoulder");
    EXPECT_NE(game.engine().prefs().getFloat("MusicVolume", 1), music) << "the right shoulder switches the music";
}

// Held into the pause and let go while paused, a charge used to launch the
// moment play resumed, often into the gap.
TEST(PauseMidCharge, DropsTheChargeSoTheReleaseLaunchesNothing) {
    Game game(testing_support::TestGame::shipped(PL_SOURCE_DATA));
    ASSERT_NO_FATAL_FAILURE(playing(game));
    core::SceneObject* player = game.engine().scene().findWithTag("Player");
    core::SceneObject* column = player->parent();
    ASSERT_NE(column, nullptr);
    game.engine().input().keyDown("Space");
    game.engine().step(15);
    ASSERT_TRUE(game.shown("GameCanvas/PowerBar")) << "charging";
    tap(game, "Escape");
    ASSERT_EQ(game.engine().time().timeScale(), 0.0f) << "paused";
    EXPECT_FALSE(game.shown("GameCanvas/PowerBar"));
    game.engine().input().keyUp("Space");
    game.engine().step(5);
    tap(game, "Escape");
    ASSERT_EQ(game.engine().time().timeScale(), 1.0f) << "resumed";
    game.engine().step(60);
    EXPECT_EQ(player->parent(), column) << "still on its column: the release launched nothing";
    // And the next charge goes on as any other.
    game.engine().input().keyDown("Space");
    game.engine().step(25);
    game.engine().input().keyUp("Space");
    game.engine().step(5);
    EXPECT_EQ(player->parent(), nullptr) << "a charge made after the pause launches";
}

// A run left from the pause panel keeps what a game over would have kept.
TEST(LeavingFromThePausePanel, KeepsTheRunsBestScoreAndStatistics) {
    for (const char* key : {"H", "R"}) {
        SCOPED_TRACE(key);
        auto store = std::make_unique<core::MemoryPrefStore>();
        core::MemoryPrefStore* prefs = store.get();
        Game game(testing_support::TestGame::shipped(PL_SOURCE_DATA).seed(1).store(std::move(store)));
        ASSERT_NO_FATAL_FAILURE(playing(game));
        game.controller()->score = 1234;
        tap(game, "Escape");
        tap(game, key);
        EXPECT_EQ(prefs->getInt(Pillarleap::Keys::highScore("Game"), -1), 1234);
        EXPECT_EQ(prefs->getInt(Pillarleap::Keys::TotalPowerups, -1), 0) << "the statistics are saved";
    }
}

std::string pixelsAt(Game& game, const std::string& file) {
    EXPECT_EQ(game.engine().system<core::RenderSystem>()->screenshot(file), "");
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The pause leaves the time scale at 0; the menu loaded from there used to
// stand completely still, which reads as a hang.
TEST(MainMenuFromThePausePanel, RunsInTime) {
    testing_support::TempDir dir("pillarleap-menu");
    Game game(testing_support::TestGame::shipped(PL_SOURCE_DATA));
    game.load("Game");
    game.engine().step(2);
    ASSERT_EQ(game.engine().time().timeScale(), 0.0f);
    game.click("PauseCanvas/Panel/ButtonHome");
    ASSERT_EQ(game.engine().scenes().currentName(), "MainMenu");
    EXPECT_EQ(game.engine().time().timeScale(), 1.0f);
    const std::string first = pixelsAt(game, dir.file("first.png"));
    game.engine().step(20);
    const std::string later = pixelsAt(game, dir.file("later.png"));
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, later) << "two frames of the menu differ";
}

TEST(MainMenuQuit, TheQuitControlAndItsKeysEndTheGame) {
    for (const char* key : {"Q", "Gamepad Back", ""}) {
        SCOPED_TRACE(key);
        Game game(testing_support::TestGame::shipped(PL_SOURCE_DATA));
        game.load("MainMenu");
        game.engine().step(2);
        ASSERT_TRUE(game.shown("MenuCanvas/BottomBar/ButtonQuit")) << "shown on the desktop";
        EXPECT_FALSE(game.engine().quitRequested());
        if (*key) tap(game, key);
        else game.click("MenuCanvas/BottomBar/ButtonQuit");
        EXPECT_TRUE(game.engine().quitRequested());
    }
}

}  // namespace
