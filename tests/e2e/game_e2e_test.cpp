// End-to-end runs of the shipped game: the real project, scenes, templates,
// art and sounds of data/, on a headless engine built the way the executable
// builds it. One run lets the autoplay bot play the play scene; the other
// walks through the screens by clicking their real buttons. Every run is made
// twice: from the data folder and from the zip archive of the same tree.
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "autoplay/autoplay_bot.h"
#include "core/kernel/engine.h"
#include "core/math/number_format.h"
#include "core/kernel/scene_manager.h"
#include "core/sleep/offscreen_sleep.h"
#include "core/ui/ui_system.h"
#include "core/ui/ui_text.h"
#include "e2e/data_sources.h"
#include "support/game.h"
#include "play/game_controller.h"
#include "progress/stored_keys.h"

namespace {

using testing_support::Game;

using testing_support::DataSource;
using testing_support::dataSources;
using testing_support::sourceName;

// One empty parameter fixture stands behind three alias names, so autoplay, walk and scene loading
// form separate suites while sharing the same data source parameter. A test builds its own Game,
// loads a scene and then moves time on by hand, through engine steps, clicks or the landing and
// jump helpers. In the autoplay runs the bot acts before each step, and its statistics are
// compared with what the controller, the canvas and the stored preferences hold. ASSERT guards the
// steps that later lines depend on, such as a scene change, while EXPECT lets a run go on and
// report more.
class ShippedGameRun : public testing::TestWithParam<DataSource> {};
using ShippedGameAutoplay = ShippedGameRun;
using ShippedGameWalk = ShippedGameRun;
using ShippedGameScenes = ShippedGameRun;


TEST_P(ShippedGameAutoplay, BotPlaysSixtySecondsAndTheRunIsStored) {
    Game game(testing_support::TestGame::shipped(GetParam().root));
    game.load("Game");
    Pillarleap::AutoplayBot bot(game.engine());
    // The cast drops any fraction, so a frame time that does not divide 60 evenly leaves the run
    // up to one frame short. The 0.1 tolerance on the clock below allows for that: at 60 frames a
    // second one frame is about 0.017 s.
    const int frames = static_cast<int>(60.0 / game.engine().fixedFrameTime());
    for (int i = 0; i < frames; ++i) {
        bot.beforeFrame();
        game.engine().step(1);
    }
    const Pillarleap::RunStats& s = bot.stats();
    EXPECT_NEAR(game.engine().time().timeSinceStart(), 60.0, 0.1);
    EXPECT_GE(s.landings, 20) << "a jump takes about two seconds; the bot should land most of them";
    EXPECT_GT(s.score, 0);
    EXPECT_LE(s.perfectLandings, s.landings);
    EXPECT_GT(s.columnsCreated, s.landings) << "columns are made ahead of the character";
    EXPECT_EQ(s.deaths, 0);
    Pillarleap::PLPGameController* controller = game.controller();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->score, s.score);
    // The label goes through the same formatter as the expectation, so the check follows the
    // number format instead of fixing one here.
    EXPECT_EQ(game.textOf("GameCanvas/ScoreText"), core::formatInt(s.score));
    EXPECT_GT(game.engine().prefs().getFloat(Pillarleap::Keys::Tokens, 0), 0.0f)
        << "every sixth column carries a pickup, three in four of them tokens";

    // The run ends the way a player's does: a hop into the gap.
    ASSERT_TRUE(game.waitForLanding());
    // The bot is no longer asked to act from here on, and its last frame may have left the
    // character in the air. That is why the landing is awaited before the helper makes the fatal
    // jump.
    ASSERT_TRUE(game.jumpIntoTheGap());
    auto& prefs = game.engine().prefs();
    // The default of -1 tells a missing key from a stored 0. For the powerups below that is the
    // whole check: 0 passes, but only if the end of the run wrote it.
    EXPECT_EQ(prefs.getInt(Pillarleap::Keys::highScore("Game"), -1), s.score);
    EXPECT_EQ(prefs.getInt(Pillarleap::Keys::LongestDistance, -1), s.landings);
    EXPECT_GE(prefs.getInt(Pillarleap::Keys::TotalPowerups, -1), 0);
    EXPECT_EQ(game.textOf("GameOverCanvas/TextScore"), "分数 " + core::formatInt(s.score));
    EXPECT_EQ(game.textOf("GameOverCanvas/TextHighScore"), "最高分 " + core::formatInt(s.score));
}

// Columns and pickups far from the camera sleep out of the physics world and
// the frame's steps; a run must not notice. With a margin no level reaches,
// nothing ever sleeps: both runs must play out the same, landing for landing.
TEST_P(ShippedGameAutoplay, SleepingFarFromTheCameraChangesNothingInARun) {
    auto run = [](bool sleep) {
        Game game(testing_support::TestGame::shipped(GetParam().root));
        // Set before the scene loads, so that the wide margin already holds on the first frame.
        if (!sleep) game.engine().system<core::OffscreenSleepSystem>()->setMargin(1e7f);
        game.load("Game");
        Pillarleap::AutoplayBot bot(game.engine());
        for (int i = 0; i < 2400; ++i) {
            bot.beforeFrame();
            game.engine().step(1);
        }
        core::SceneObject* player = game.engine().scene().findWithTag("Player");
        const core::Vec3 at = player ? player->position() : core::Vec3{};
        const auto* sleeper = game.engine().system<core::OffscreenSleepSystem>();
        // Guards the comparison against proving nothing: if no object slept in the first run, the
        // two results would agree trivially.
        if (sleep) EXPECT_GT(sleeper->sleepingCount(), 10u) << "the columns left behind sleep";
        else EXPECT_EQ(sleeper->sleepingCount(), 0u);
        // The position is joined to the statistics because two runs could share their totals and
        // still have drifted apart. std::to_string gives six decimals, so smaller differences go
        // unseen.
        return bot.json(2400, game.engine().time().timeSinceStart(), 0) + " at " + std::to_string(at.x) + "," +
               std::to_string(at.y);
    };
    // The order in which the two arguments are evaluated is unspecified, which does no harm
    // because each call builds its own Game.
    EXPECT_EQ(run(true), run(false));
}

TEST_P(ShippedGameAutoplay, SameSeedSameRun) {
    auto run = [] {
        // No seed is given, so both calls rely on the one the shipped setup starts with. The first
        // Game is destroyed before the second is built, so state left behind in the process would
        // show up as a difference.
        Game game(testing_support::TestGame::shipped(GetParam().root));
        game.load("Game");
        Pillarleap::AutoplayBot bot(game.engine());
        for (int i = 0; i < 1800; ++i) {
            bot.beforeFrame();
            game.engine().step(1);
        }
        return bot.json(1800, game.engine().time().timeSinceStart(), 0);
    };
    const std::string first = run();
    EXPECT_EQ(run(), first);
}

// A test's watcher of named messages, the run statistics and a bot watch one
// engine together; a bot that leaves takes away its own watcher and no other.
TEST(ShippedGameWatchers, ATestWatcherHearsEveryColumnWhileTwoBotsPlayInTurn) {
    Game game(testing_support::TestGame::shipped(PL_SOURCE_DATA));
    game.load("Game");
    int columnsHeard = 0;
    // Added before the first bot exists and before any step is made, so it hears the columns of
    // both bots' turns.
    const auto watcher = game.engine().addMessageObserver(
        [&columnsHeard](core::SceneObject&, std::string_view message, const core::Value&) {
            if (message == "SetMoveRange") ++columnsHeard;
        });
    // The return type is deduced as a plain value, so the caller gets a copy of the statistics
    // that outlives the bot.
    auto play = [&game](Pillarleap::AutoplayBot& bot) {
        for (int i = 0; i < 1200; ++i) {
            bot.beforeFrame();
            game.engine().step(1);
        }
        return bot.stats();
    };
    // The lambda is called on the spot to end the first bot's life before the second is made.
    const Pillarleap::RunStats first = [&] {
        Pillarleap::AutoplayBot bot(game.engine());
        return play(bot);
    }();
    EXPECT_GE(first.landings, 5);
    Pillarleap::AutoplayBot second(game.engine());
    const Pillarleap::RunStats both = play(second);
    // The statistics run on from one bot to the next, so the second must add to the total: after
    // 12 landings by the first, at least 17 are needed here.
    EXPECT_GE(both.landings, first.landings + 5) << "the second bot knows of the columns made once it came";
    EXPECT_GT(both.columnsCreated, first.columnsCreated);
    EXPECT_EQ(columnsHeard, both.columnsCreated) << "the test's watcher hears every column the statistics count";
    // The watcher holds a reference to columnsHeard, which is destroyed before game because it was
    // declared later, so it has to be removed while both are alive.
    game.engine().removeMessageObserver(watcher);
}

TEST_P(ShippedGameWalk, MenusCharactersGameOverAndStatisticsThroughTheirButtons) {
    Game game(testing_support::TestGame::shipped(GetParam().root));
    game.load("MainMenu");
    game.engine().step(2);
    EXPECT_EQ(game.textOf("MenuCanvas/Center/StartCaption"), "CLICK TO START");
    EXPECT_EQ(game.engine().scene().findAllWithTag("Music").size(), 1u);

    game.click("MenuCanvas/Center/ButtonCharacters");
    ASSERT_EQ(game.engine().scenes().currentName(), "Characters");
    EXPECT_TRUE(game.shown("IconBlob"));
    EXPECT_FALSE(game.shown("SelectCanvas/TokenIcon")) << "the first character costs nothing";
    game.click("SelectCanvas/ButtonRight");
    EXPECT_TRUE(game.shown("IconCube"));
    EXPECT_FALSE(game.shown("IconBlob"));
    ASSERT_TRUE(game.shown("SelectCanvas/TokenIcon")) << "the second character needs tokens";
    EXPECT_EQ(game.textOf("SelectCanvas/TokenIcon/Text"), "10");
    game.click("SelectCanvas/ButtonLeft");
    EXPECT_TRUE(game.shown("IconBlob"));
    // Browsing to the locked second character and back leaves index 0 stored, and the play scene
    // below shows the Blob accordingly.
    EXPECT_EQ(game.engine().prefs().getInt(Pillarleap::Keys::CurrentPlayer, -1), 0);

    game.click("SelectCanvas/BottomBar/ButtonHome");
    ASSERT_EQ(game.engine().scenes().currentName(), "MainMenu");
    EXPECT_EQ(game.engine().scene().findAllWithTag("Music").size(), 1u) << "the music object is kept, not doubled";

    game.click("MenuCanvas/Center/ButtonPlay");
    ASSERT_EQ(game.engine().scenes().currentName(), "Game");
    EXPECT_EQ(game.engine().time().timeScale(), 0.0f) << "every run starts paused";
    EXPECT_TRUE(game.shown("PauseCanvas"));
    EXPECT_FALSE(game.shown("GameCanvas"));
    EXPECT_TRUE(game.shown("Blob"));
    EXPECT_FALSE(game.shown("Cube"));
    // This click has to work while the time scale is 0, and the landing awaited below needs the
    // scale it restores.
    game.click("PauseCanvas/Panel/ButtonPlay");
    EXPECT_EQ(game.engine().time().timeScale(), 1.0f);
    EXPECT_TRUE(game.shown("GameCanvas"));
    EXPECT_EQ(game.textOf("GameCanvas/ScoreText"), "0");

    ASSERT_TRUE(game.waitForLanding()) << "the first column stands under the character";
    ASSERT_TRUE(game.jumpIntoTheGap());
    EXPECT_EQ(game.textOf("GameOverCanvas/TextScore"), "分数 0");
    EXPECT_EQ(game.textOf("GameOverCanvas/TextHighScore"), "最高分 0");
    ASSERT_TRUE(game.shown("GameOverCanvas/ButtonContinue"));

    game.click("GameOverCanvas/ButtonContinue");
    EXPECT_FALSE(game.shown("GameOverCanvas"));
    EXPECT_TRUE(game.shown("GameCanvas"));
    ASSERT_TRUE(game.waitForLanding()) << "a continue puts the character back on its column";
    ASSERT_TRUE(game.jumpIntoTheGap());
    EXPECT_FALSE(game.shown("GameOverCanvas/ButtonContinue")) << "the one continue is used up";

    game.click("GameOverCanvas/ButtonMenu");
    ASSERT_EQ(game.engine().scenes().currentName(), "MainMenu");
    game.click("MenuCanvas/BottomBar/ButtonStatistics");
    ASSERT_EQ(game.engine().scenes().currentName(), "Statistics");
    // The character has landed twice by now, at the start and after the continue, but on its own
    // column both times. Those landings count towards neither score nor distance, so the figures
    // stay at 0.
    EXPECT_EQ(game.textOf("TextDistance"), "LONGEST DISTANCE: 0");
    EXPECT_EQ(game.textOf("TextStreak"), "LONGEST STREAK: 0");
    EXPECT_EQ(game.textOf("TextTokens"), "TOTAL TOKENS: 0");
    EXPECT_EQ(game.textOf("TextPowerups"), "TOTAL POWERUPS: 0");
    EXPECT_EQ(game.textOf("TextPowerupStreak"), "LONGEST POWERUP: 0");
    // A true count: the first character costs nothing, so one is unlocked
    // (the stored "CharactersUnlocked" holds the index 0 of the one shown last).
    EXPECT_EQ(game.textOf("TextCharacters"), "CHARACTERS UNLOCKED: 1");
    game.click("StatsCanvas/Panel/ButtonHome");
    EXPECT_EQ(game.engine().scenes().currentName(), "MainMenu");
}

TEST_P(ShippedGameScenes, EveryListedSceneLoadsWithoutErrors) {
    Game game(testing_support::TestGame::shipped(GetParam().root));
    // The scenes load one after another into the same engine, so leaving each of the first three
    // is exercised too. No expectation stands in the loop: a failure has to come from load or
    // step, and the trace adds the scene's name.
    for (const char* name : {"MainMenu", "Game", "Characters", "Statistics"}) {
        SCOPED_TRACE(name);
        game.load(name);
        game.engine().step(3);
    }
}

// GoogleTest looks suites up by the name written here, so each alias needs its own line although
// all three are one class. The shared prefix does not clash because the suite names differ.
INSTANTIATE_TEST_SUITE_P(Data, ShippedGameAutoplay, testing::ValuesIn(dataSources), sourceName);
INSTANTIATE_TEST_SUITE_P(Data, ShippedGameWalk, testing::ValuesIn(dataSources), sourceName);
INSTANTIATE_TEST_SUITE_P(Data, ShippedGameScenes, testing::ValuesIn(dataSources), sourceName);

}  // namespace
