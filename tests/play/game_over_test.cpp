// The end of a run on the test play scene: the character dies below the
// death line, the controller saves the statistics, waits the character's
// half second of game time, shows the game-over screen with the score and
// the scene's best, and offers the continue, the restart and the main menu.
#include <limits>

#include <gtest/gtest.h>

#include "core/kernel/scene_manager.h"
#include "core/ui/ui_button.h"
#include "play/play_test_scene.h"
#include "progress/stored_keys.h"

using play_testing::GameControllerTestAccess;
using play_testing::PlayerTestAccess;
using play_testing::PlayScene;
using play_testing::str;
namespace Keys = Pillarleap::Keys;

namespace {

constexpr int nothingStored = -1;

// Set up and resumed, so that game time runs.
void start(PlayScene& s) {
    s.t.step();
    s.unpause();
}

// Drops the character below the death line; returns the frames from its
// death to the game-over screen, or -1.
int dieAndWait(PlayScene& s) {
    s.heroObject().setParent(nullptr, true);
    s.heroObject().setPosition({s.heroObject().position().x, -6, 0});
    s.t.step();
    EXPECT_EQ(s.t.messagesNamed("GameOver").size(), 1u) << "the character reports its death once";
    return s.stepUntil([&] { return GameControllerTestAccess::isGameOver(s.controller()); }, 120);
}

struct BestCase {
    const char* name;
    int storedBest;
    int score;
    const char* bestLine;
    int keyAfter;  // nothingStored: still absent
};

void PrintTo(const BestCase& k, std::ostream* os) { *os << k.name; }

class GameOverBest : public ::testing::TestWithParam<BestCase> {};

TEST_P(GameOverBest, TheScreenShowsTheScoreAndTheSceneBest) {
    const BestCase& k = GetParam();
    PlayScene s;
    if (k.storedBest != nothingStored) s.t->prefs().setInt(Keys::highScore("PlayTest"), k.storedBest);
    s.load();
    start(s);
    s.controller().score = k.score;
    s.t.clearMessages();

    const int frames = dieAndWait(s);
    ASSERT_GT(frames, 0) << "no game-over screen";
    EXPECT_NEAR(frames, 30, 1) << "half a second of game time at 60 frames a second";
    const auto gameOver = s.t.messagesNamed("GameOver");
    ASSERT_EQ(gameOver.size(), 1u);
    EXPECT_EQ(gameOver[0].target, "GameController");
    EXPECT_EQ(gameOver[0].arg, core::Value(0.5f));

    EXPECT_EQ(s.text("GameOverCanvas/TextScore"), "分数 " + std::to_string(k.score));
    EXPECT_EQ(s.text("GameOverCanvas/TextHighScore"), k.bestLine);
    if (k.keyAfter == nothingStored) EXPECT_FALSE(s.t->prefs().hasKey(Keys::highScore("PlayTest")));
    else EXPECT_EQ(s.t->prefs().getInt(Keys::highScore("PlayTest"), nothingStored), k.keyAfter);
    EXPECT_TRUE(s.root("GameOverCanvas")->activeSelf());
    EXPECT_FALSE(s.root("GameCanvas")->activeSelf());
    EXPECT_FALSE(s.root("PauseCanvas")->activeSelf());
    EXPECT_EQ(s.played("gameOver"), 1u);
    EXPECT_EQ(s.played("crash"), 1u);
}

INSTANTIATE_TEST_SUITE_P(, GameOverBest,
                         ::testing::Values(BestCase{"BeatsTheStoredBest", 1000, 1234, "最高分 1234", 1234},
                                           BestCase{"UnderTheStoredBest", 1000, 800, "最高分 1000", 1000},
                                           BestCase{"FreshStoreAndNoPoints", nothingStored, 0, "最高分 0",
                                                    nothingStored}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GameOverScenes, TwoScenesKeepSeparateBestScores) {
    PlayScene s;
    s.load();
    start(s);
    s.controller().score = 1234;
    ASSERT_GT(dieAndWait(s), 0);

    // The same play scene under another name.
    s.t.loadScene(play_testing::readText(std::string(PL_TEST_DATA) + "/play/scenes/PlayTest.json"), "SecondLevel");
    start(s);
    EXPECT_EQ(GameControllerTestAccess::highScore(s.controller()), 0) << "the other scene's best is not this one's";
    s.controller().score = 500;
    s.t.clearMessages();
    ASSERT_GT(dieAndWait(s), 0);
    EXPECT_EQ(s.text("GameOverCanvas/TextHighScore"), "最高分 500");
    EXPECT_EQ(s.t->prefs().getInt(Keys::highScore("SecondLevel"), nothingStored), 500);
    EXPECT_EQ(s.t->prefs().getInt(Keys::highScore("PlayTest"), nothingStored), 1234);
}

struct StatsCase {
    const char* name;
    int storedDistance;  // nothingStored: a fresh store
    int landings;
    int distanceAfter;
};

void PrintTo(const StatsCase& k, std::ostream* os) { *os << k.name; }

class GameOverStats : public ::testing::TestWithParam<StatsCase> {};

// Without a game-over screen nothing is shown and no best score is stored,
// while the statistics are saved as always, at once at the death.
TEST_P(GameOverStats, WithoutAGameOverScreenOnlyTheStatisticsAreSaved) {
    const StatsCase& k = GetParam();
    PlayScene s;
    if (k.storedDistance != nothingStored) s.t->prefs().setInt(Keys::LongestDistance, k.storedDistance);
    s.t->prefs().setInt(Keys::TotalPowerups, 3);
    s.load();
    s.controller().gameOverCanvas = core::ObjectRef();
    start(s);
    s.controller().score = 5000;
    for (int i = 0; i < k.landings; ++i) s.host().sendMessage("ChangeScore", core::Value(s.columns()[1]));

    s.heroObject().setPosition({0, -6, 0});
    s.t.step();
    EXPECT_EQ(s.t->prefs().getInt(Keys::LongestDistance, nothingStored), k.distanceAfter) << "saved at the death";
    EXPECT_EQ(s.t->prefs().getInt(Keys::TotalPowerups, nothingStored), 3) << "always written";
    ASSERT_GT(s.stepUntil([&] { return GameControllerTestAccess::isGameOver(s.controller()); }, 120), 0);
    EXPECT_FALSE(s.t->prefs().hasKey(Keys::highScore("PlayTest"))) << "no game-over screen, no best score";
    EXPECT_EQ(s.text("GameOverCanvas/TextScore"), "") << "nothing is shown";
    EXPECT_FALSE(s.root("GameCanvas")->activeSelf());
    EXPECT_FALSE(s.root("PauseCanvas")->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(, GameOverStats,
                         ::testing::Values(StatsCase{"FreshStore", nothingStored, 2, 2},
                                           StatsCase{"FartherThanTheRecord", 1, 2, 2},
                                           StatsCase{"ShorterThanTheRecord", 5, 2, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

// Totals and counters that reach the largest int stop there: they are
// stored and read back as that, never wrapped to a negative number.
TEST(GameOverNumbers, TotalsAndCountersAtTheLargestIntStayThere) {
    constexpr int most = std::numeric_limits<int>::max();
    PlayScene s;
    s.t->prefs().setInt(Keys::TotalPowerups, most);
    s.load();
    start(s);
    s.host().sendMessage("ActivatePowerup", core::Value(0.0f));
    s.host().sendMessage("ActivatePowerup", core::Value(0.0f));  // a refill counts too
    GameControllerTestAccess::currentDistance(s.controller()) = most;
    GameControllerTestAccess::currentStreak(s.controller()) = most;
    core::SceneObject* column = s.columns()[1];
    s.heroObject().setPosition(column->position());  // a perfect landing
    s.host().sendMessage("ChangeScore", core::Value(column));
    EXPECT_EQ(GameControllerTestAccess::currentStreak(s.controller()), most);
    EXPECT_EQ(GameControllerTestAccess::currentDistance(s.controller()), most);
    s.host().sendMessage("ChangeContinues", core::Value(most));
    s.host().sendMessage("ChangeContinues", core::Value(most));
    EXPECT_EQ(GameControllerTestAccess::continues(s.controller()), most);
    s.host().sendMessage("ChangeContinues", core::Value(std::numeric_limits<int>::min()));
    s.host().sendMessage("ChangeContinues", core::Value(std::numeric_limits<int>::min()));
    s.host().sendMessage("ChangeContinues", core::Value(std::numeric_limits<int>::min()));
    EXPECT_EQ(GameControllerTestAccess::continues(s.controller()), std::numeric_limits<int>::min());

    ASSERT_GE(dieAndWait(s), 0);
    EXPECT_EQ(s.t->prefs().getInt(Keys::TotalPowerups, nothingStored), most);
    EXPECT_EQ(s.t->prefs().getInt(Keys::LongestDistance, nothingStored), most);
    s.t.step(700);  // the powerup runs out and counts once more
    EXPECT_EQ(GameControllerTestAccess::totalPowerups(s.controller()), most);
}

struct LeaveCase {
    const char* button;
    const char* loaded;  // nullptr: no scene load
};

void PrintTo(const LeaveCase& k, std::ostream* os) { *os << k.button; }

class GameOverLeave : public ::testing::TestWithParam<LeaveCase> {};

TEST_P(GameOverLeave, TheGameOverScreenRestartsOrGoesToTheMainMenu) {
    const LeaveCase& k = GetParam();
    PlayScene s;
    s.load();
    start(s);
    s.controller().score = 300;
    ASSERT_GT(dieAndWait(s), 0);
    std::vector<std::string> loads;
    s.t->scenes().onSceneLoaded([&](const std::string& name, int) { loads.push_back(name); });

    s.t.press(k.button);
    s.t.step();
    s.t.release(k.button);
    s.t.step();
    if (!k.loaded) {
        EXPECT_TRUE(loads.empty()) << k.button << " loaded " << loads.front();
        EXPECT_TRUE(GameControllerTestAccess::isGameOver(s.controller()));
        return;
    }
    EXPECT_EQ(loads, std::vector<std::string>{k.loaded});
    EXPECT_EQ(s.t->scenes().currentName(), k.loaded);
    EXPECT_EQ(s.t.logCount("error"), 0u);
    if (std::string(k.loaded) == "PlayTest") {
        EXPECT_EQ(s.controller().score, 0) << "a fresh controller";
        EXPECT_TRUE(GameControllerTestAccess::isPaused(s.controller())) << "which starts paused again";
    }
}

INSTANTIATE_TEST_SUITE_P(, GameOverLeave,
                         ::testing::Values(LeaveCase{"Submit", "PlayTest"}, LeaveCase{"Cancel", "MainMenu"},
                                           LeaveCase{"Jump", nullptr}),
                         [](const auto& info) { return std::string(info.param.button); });

core::UIButton& continueButton(PlayScene& s) {
    return *s.root("GameOverCanvas")->find("ButtonContinue")->getComponent<core::UIButton>();
}

// With the default single continue: the first continue puts the character
// back on the column it last landed on, where it lands and jumps again; at
// the next game over no continue is offered and a continue does nothing.
TEST(GameOverContinue, OneContinueThenNone) {
    PlayScene s;
    s.load();
    s.controller().playerAutoJump = false;
    start(s);
    ASSERT_GT(s.stepUntil([&] { return PlayerTestAccess::isLanded(s.hero()); }, 120), 0);
    s.controller().score = 700;
    // A jump to the left, where there is no column: a real fall to death.
    s.hero().moveSpeed = -4;
    s.t.press("Jump");
    s.t.step(30);
    s.t.release("Jump");
    s.t.clearMessages();
    ASSERT_GT(s.stepUntil([&] { return GameControllerTestAccess::isGameOver(s.controller()); }, 300), 0)
        << "the character is at " << str(s.heroObject().position());
    core::SceneObject& button = *s.root("GameOverCanvas")->find("ButtonContinue");
    EXPECT_TRUE(button.activeSelf()) << "a continue is left";

    s.t.clearMessages();
    continueButton(s).click();
    core::SceneObject* column = s.columns()[0];
    EXPECT_EQ(s.heroObject().position(), column->position()) << str(s.heroObject().position());
    ASSERT_EQ(s.t.messagesNamed("NotDead").size(), 1u);
    EXPECT_EQ(s.t.messagesNamed("NotDead")[0].target, "Hero");
    EXPECT_FALSE(PlayerTestAccess::isDead(s.hero()));
    EXPECT_FALSE(GameControllerTestAccess::isGameOver(s.controller()));
    EXPECT_TRUE(s.root("GameCanvas")->activeSelf());
    EXPECT_FALSE(s.root("GameOverCanvas")->activeSelf());
    EXPECT_FALSE(s.root("PauseCanvas")->activeSelf());
    EXPECT_FALSE(button.activeSelf()) << "no continue left";
    EXPECT_EQ(s.controller().continues, 0);
    EXPECT_EQ(s.controller().score, 700) << "the run goes on with its score";

    ASSERT_GT(s.stepUntil([&] { return PlayerTestAccess::isLanded(s.hero()); }, 120), 0)
        << "the character never landed again; it is at " << str(s.heroObject().position());
    EXPECT_EQ(s.heroObject().parent(), column);
    s.t.step(5);
    s.t.press("Jump");
    s.t.step(30);
    s.t.release("Jump");
    ASSERT_GT(s.stepUntil([&] { return !PlayerTestAccess::isLanded(s.hero()); }, 5), 0) << "no jump after the continue";

    s.t.clearMessages();
    ASSERT_GT(s.stepUntil([&] { return GameControllerTestAccess::isGameOver(s.controller()); }, 300), 0);
    EXPECT_FALSE(button.activeSelf()) << "no continue control at the second game over";
    s.host().sendMessage("Continue");
    EXPECT_TRUE(s.t.messagesNamed("NotDead").empty());
    EXPECT_TRUE(GameControllerTestAccess::isGameOver(s.controller()));
    EXPECT_TRUE(s.root("GameOverCanvas")->activeSelf());

    // A pickup's "ChangeContinues" with 1 offers the continue again.
    s.host().sendMessage("ChangeContinues", core::Value(1.0f));
    EXPECT_EQ(s.controller().continues, 1);
    EXPECT_TRUE(button.activeSelf());
}

// The character goes on falling while the game-over screen waits for the
// player; a continue after a long wait must still put it on its column, not
// through it at the speed of a ten-second fall.
TEST(GameOverContinue, AContinueAfterALongWaitStillLands) {
    PlayScene s;
    s.load();
    s.controller().playerAutoJump = false;
    start(s);
    ASSERT_GT(s.stepUntil([&] { return PlayerTestAccess::isLanded(s.hero()); }, 120), 0);
    s.hero().moveSpeed = -4;
    s.t.press("Jump");
    s.t.step(30);
    s.t.release("Jump");
    ASSERT_GT(s.stepUntil([&] { return GameControllerTestAccess::isGameOver(s.controller()); }, 300), 0);
    s.t.step(600);  // ten seconds on the game-over screen
    continueButton(s).click();
    ASSERT_GT(s.stepUntil([&] { return PlayerTestAccess::isLanded(s.hero()); }, 120), 0)
        << "the character never landed again; it is at " << str(s.heroObject().position());
    s.t.step(60);
    EXPECT_FALSE(GameControllerTestAccess::isGameOver(s.controller())) << "it fell through its column";
    EXPECT_EQ(s.heroObject().parent(), s.columns()[0]);
}

TEST(GameOverContinue, ContinueWhilePlayingMovesTheCharacterBackAndUsesAContinue) {
    PlayScene s;
    s.load();
    start(s);
    core::SceneObject* landed = s.columns()[3];
    s.host().sendMessage("ChangeScore", core::Value(landed));
    s.heroObject().setPosition({20, 5, 0});
    s.host().sendMessage("Continue");
    EXPECT_EQ(s.heroObject().position(), landed->position()) << str(s.heroObject().position());
    EXPECT_EQ(s.controller().continues, 0);
    EXPECT_TRUE(s.root("GameCanvas")->activeSelf());
}

// A scene that starts without continues must not offer one on its game-over screen.
TEST(GameOverContinue, NoContinueControlWhenTheSceneGivesNone) {
    PlayScene s;
    s.load();
    s.controller().continues = 0;
    start(s);
    ASSERT_GT(dieAndWait(s), 0);
    EXPECT_FALSE(s.root("GameOverCanvas")->find("ButtonContinue")->activeSelf());
}

}  // namespace
