// The game session: what it refuses before anything runs, the scene it
// starts in, its window wiring on a real (hidden, dummy-driver) window, and
// its players: a run recorded by the session and replayed by another.
#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <string>

#include <SDL.h>
#include <gtest/gtest.h>

#include "autoplay/run_recording.h"
#include "core/log/log.h"
#include "core/render/render_device.h"
#include "core/render/window_shape.h"
#include "core/kernel/scene_manager.h"
#include "game/game_session.h"
#include "game/window_events.h"
#include "kit/test_game.h"
#include "support/game.h"
#include "support/temp_dir.h"

namespace {

using Pillarleap::GameSession;
using testing_support::TestGame;

// A session request that must be turned down, with the answer expected for it. The status, the
// usage flag and the text are checked separately, because two refusals can share a status and
// still differ in whether usage goes with them.
struct Refusal {
    const char* what;
    // A function, not a ready TestGame, so the game is made inside the test that uses it and not
    // while the parameter list is set up.
    std::function<TestGame()> game;
    int status;
    bool usage;
    const char* says;
};

// GoogleTest finds this overload by the parameter's type and prints the label where it would
// otherwise dump the struct's bytes.
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.what; }

class SessionRefusal : public testing::TestWithParam<Refusal> {};

// Uses tryBuild because failure is the expected result: a null session must come with a status, a
// usage flag and an error text.
TEST_P(SessionRefusal, BuildsNothingAndSaysWhy) {
    const Refusal& r = GetParam();
    TestGame game = r.game();
    GameSession::Built built = game.tryBuild();
    EXPECT_EQ(built.session, nullptr);
    EXPECT_EQ(built.status, r.status);
    EXPECT_EQ(built.usage, r.usage);
    // A substring match, so an expected text may stop early: the unlisted-scene case ends at
    // "(MainMenu" and does not depend on the scenes listed after it.
    EXPECT_NE(built.error.find(r.says), std::string::npos) << built.error;
}

// Each lambda's return type is a plain TestGame, so std::move carries the configured game out
// before the temporary it was chained on is destroyed.
INSTANTIATE_TEST_SUITE_P(
    Session, SessionRefusal,
    testing::Values(
        Refusal{"AnUnlistedScene", [] { return std::move(TestGame::shipped().scene("Nowhere")); }, 2, true,
                "--scene: no scene \"Nowhere\" in the scene list (MainMenu"},
        Refusal{"NoScenesToPlay",
                [] { return std::move(TestGame::data(std::string(PL_TEST_DATA) + "/ads/root").scene("")); }, 1, false,
                "no scenes to play in"}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.what); });

// "hello" is not the header line a recording must begin with, so the text is refused by its form.
// The status is 2, as for an unlisted scene, but without the usage flag, and the error names
// replaySource.
TEST(Session, AReplayIsCheckedFirstByItsFormThenAgainstTheData) {
    Pillarleap::SessionOptions bad;
    bad.dataRoot = PL_SOURCE_DATA;
    bad.logToStderr = false;
    bad.scene = "";
    bad.replayText = "hello\n";
    bad.replaySource = "run.txt";
    GameSession::Built built = GameSession::build(std::move(bad));
    EXPECT_EQ(built.session, nullptr);
    EXPECT_EQ(built.status, 2);
    EXPECT_FALSE(built.usage);
    EXPECT_NE(built.error.find("run.txt"), std::string::npos) << built.error;
    EXPECT_NE(built.error.find("not a recording of inputs"), std::string::npos) << built.error;
}

TEST(Session, StartsInTheNamedSceneTheFirstListedOrForTheBotThePlayScene) {
    const struct {
        const char* scene;
        bool bot;
        const char* starts;
    } cases[] = {{"Characters", false, "Characters"}, {"", false, "MainMenu"}, {"", true, "Game"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + (c.bot ? " with the bot" : ""));
        Pillarleap::SessionOptions o;
        o.dataRoot = PL_SOURCE_DATA;
        o.logToStderr = false;
        o.scene = c.scene;
        // Assigning even default settings is what asks for a bot; otherwise the field stays
        // untouched and players().bot must be null.
        if (c.bot) o.bot = Pillarleap::BotSettings{};
        GameSession::Built built = GameSession::build(std::move(o));
        ASSERT_NE(built.session, nullptr) << built.error;
        EXPECT_EQ(built.session->engine().scenes().currentName(), c.starts);
        EXPECT_EQ(built.session->players().bot != nullptr, c.bot);
    }
}

// The game names what the engine makes for it after itself: the folder a
// page of an archive is copied into to be opened.
TEST(Session, NamesTheEnginesFoldersAfterTheGame) {
    Pillarleap::SessionOptions o;
    o.dataRoot = PL_DATA_ZIP;
    o.logToStderr = false;
    std::string opened;
    // Catches the URL instead of opening it, and returns true to report success. The lambda holds
    // a reference to opened, which is declared before the session and so outlives it.
    o.urlOpener = [&opened](const std::string& url) {
        opened = url;
        return true;
    };
    GameSession::Built built = GameSession::build(std::move(o));
    ASSERT_NE(built.session, nullptr) << built.error;
    ASSERT_TRUE(built.session->engine().device().openUrl("privacy.html"));
    const std::string scheme = "file://";
    ASSERT_EQ(opened.rfind(scheme, 0), 0u) << opened;
    const std::filesystem::path folder = std::filesystem::path(opened.substr(scheme.size())).parent_path();
    EXPECT_EQ(folder.filename().string().rfind("pillarleap-pages-", 0), 0u) << folder;
    std::filesystem::remove_all(folder);
}

// The executable's wiring, on a window the player may resize: dragged to one
// pixel it is brought back to the smallest shape the game allows, and the UI
// lays out by what the window really is.
TEST(SessionWindow, AResizableWindowDraggedToOnePixelComesBackAndTheUiFollows) {
    core::Log deviceLog;
    deviceLog.setSink({});
    auto window = core::RenderDevice::createWindow("test", 540, 960, false, true, deviceLog);
    if (!window) GTEST_SKIP() << "no window can be made here (no video driver)";
    // Taken before the move below, which leaves window null; the raw pointer is usable only while
    // the game keeps the window.
    SDL_Window* sdlWindow = window->sdlWindow();
    testing_support::Game game(TestGame::shipped().device(std::move(window)).withPump());
    game.start("Game");
    SDL_SetWindowSize(sdlWindow, 1, 1);
    ASSERT_TRUE(game.idle(10));
    const core::PixelSize now = game.device().outputSize();
    // An allowed size is one that allowedWindowShape gives back unchanged, so this holds without
    // naming an exact size.
    EXPECT_EQ(now, core::allowedWindowShape(now)) << "the window keeps an allowed shape";
    EXPECT_GE(now.width, core::smallestWindowSide);
    EXPECT_GE(now.height, core::smallestWindowSide);
    EXPECT_EQ(game.ui().outputSize(), now);
}

// A run the session records (the bot's presses) plays again the same in a
// session built from the recording: the same summary line, frame for frame.
TEST(SessionPlayers, ARecordedRunReplaysToTheSameSummary) {
    testing_support::TempDir dir("pl-session");
    const std::string file = (dir.path() / "run.txt").string();
    // Half a minute at 60 frames a second. The same count goes to the recording, the replay loop
    // and both summaries, which could not match otherwise.
    const std::uint64_t frames = 1800;
    std::string recorded;
    {
        Pillarleap::SessionOptions o;
        o.dataRoot = PL_SOURCE_DATA;
        o.logToStderr = false;
        o.seed = 4;
        o.width = 540;
        o.height = 960;
        o.scene = "";
        o.bot = Pillarleap::BotSettings{0.6, 4};
        o.record = true;
        auto built = GameSession::build(std::move(o));
        ASSERT_NE(built.session, nullptr) << built.error;
        for (std::uint64_t i = 0; i < frames; ++i) built.session->step();
        std::string error;
        ASSERT_TRUE(built.session->saveRecording(file, frames, error)) << error;
        // The wall time is passed as 0 in both summaries, since real elapsed time would differ
        // between runs.
        recorded = built.session->summary(frames, 0);
    }
    std::string text, error;
    ASSERT_TRUE(Pillarleap::readTextFile(file, text, error)) << error;
    // No seed, size or bot is set here, so the run has to be reproduced from the recording's text.
    Pillarleap::SessionOptions o;
    o.dataRoot = PL_SOURCE_DATA;
    o.logToStderr = false;
    o.scene = "";
    o.replayText = text;
    o.replaySource = file;
    auto built = GameSession::build(std::move(o));
    ASSERT_NE(built.session, nullptr) << built.error;
    ASSERT_NE(built.session->players().replayer, nullptr);
    EXPECT_EQ(built.session->players().recording.frames, frames);
    for (std::uint64_t i = 0; i < frames; ++i) built.session->step();
    EXPECT_EQ(built.session->summary(frames, 0), recorded);
}

}  // namespace
