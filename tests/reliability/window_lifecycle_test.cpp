// Window and lifecycle events thrown at a real run of the shipped game, on a
// real preference file: losing focus, minimising, going to the background,
// outputs shrunk to nothing and a quit request in the middle of a jump. None
// may crash the game, and a fresh store opened on the file afterwards must
// hold every value the game had stored.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "reliability/stored_game.h"
#include "core/kernel/scene_manager.h"

namespace reliability {
namespace {

constexpr int kSecond = 60;  // frames at the fixed frame time

struct WindowEvent {
    const char* name;
    Uint32 type;          // SDL_WINDOWEVENT, or an application event type
    Uint8 windowEvent;    // for SDL_WINDOWEVENT
};

void pushEvent(const WindowEvent& e) {
    if (e.type == SDL_WINDOWEVENT) StoredGame::pushWindowEvent(e.windowEvent);
    else StoredGame::pushAppEvent(e.type);
}

const WindowEvent awayEvents[] = {
    {"FocusLost", SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_LOST},
    {"Minimised", SDL_WINDOWEVENT, SDL_WINDOWEVENT_MINIMIZED},
    {"WillEnterBackground", SDL_APP_WILLENTERBACKGROUND, 0},
    {"DidEnterBackground", SDL_APP_DIDENTERBACKGROUND, 0},
};
const WindowEvent backEvents[] = {
    {"Restored", SDL_WINDOWEVENT, SDL_WINDOWEVENT_RESTORED},
    {"FocusGained", SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_GAINED},
    {"Shown", SDL_WINDOWEVENT, SDL_WINDOWEVENT_SHOWN},
    {"DidEnterForeground", SDL_APP_DIDENTERFOREGROUND, 0},
};

// SDL reports one departure several ways, and a flaky window manager may
// flap focus every frame; none of it may break the run or its records.
TEST(WindowLifecycle, FocusFlappingEveryFrameLosesNothing) {
    StoredGame game;
    game.load("Game");
    ASSERT_TRUE(game.playUntilTokens(90 * kSecond)) << game.status();
    game.stopBot();
    for (int i = 0; i < 6 * kSecond; ++i) {
        const auto n = static_cast<std::size_t>(i);
        pushEvent(awayEvents[n % std::size(awayEvents)]);
        pushEvent(backEvents[n % std::size(backEvents)]);
        ASSERT_TRUE(game.idle(1));
    }
    ASSERT_TRUE(game.play(5 * kSecond));
    ASSERT_TRUE(game.jumpIntoTheGap()) << game.status();
    const StoredValues stored = storedValues(game.engine().prefs());
    EXPECT_EQ(describe(game.closeAndReopen()), describe(stored));
}

// A quit request (window closed, SIGTERM through SDL) while a jump is
// charging: the loop stops at once, the engine goes down mid-run, and every
// value stored before is in the file.
TEST(WindowLifecycle, QuitMidJumpKeepsEveryStoredValue) {
    StoredGame game;
    game.load("Game");
    ASSERT_TRUE(game.playUntilTokens(90 * kSecond)) << game.status();
    ASSERT_TRUE(game.jumpIntoTheGap()) << game.status();
    // Continue (the game-over screen's control) and play on to a second run's state.
    ASSERT_TRUE(game.play(20 * kSecond));
    game.stopBot();
    game.engine().input().pressButton("Jump");
    ASSERT_TRUE(game.idle(10));

    const StoredValues stored = storedValues(game.engine().prefs());
    ASSERT_GT(std::get<float>(stored.at(std::string(Pillarleap::Keys::Tokens))), 0.0f) << describe(stored);
    StoredGame::pushQuit();
    EXPECT_FALSE(game.idle(1)) << "the pump must report the quit request";
    EXPECT_TRUE(game.pump().quitRequested());
    EXPECT_FALSE(game.pump().pump()) << "a quit request stays asked";

    EXPECT_EQ(describe(game.closeAndReopen()), describe(stored));
}

// Sizes an output can shrink to: a window dragged to its smallest, a
// one-pixel strip, and a size SDL cannot make (the device falls back to
// one pixel with a logged error rather than failing).
struct TinyOutput {
    const char* name;
    int width, height;
    bool refused;  // no device of this size: the game draws at the project window's size instead
};

const TinyOutput tinyOutputs[] = {
    {"OnePixel", 1, 1, false},
    {"OnePixelWide", 1, 300, false},
    {"OnePixelHigh", 300, 1, false},
    {"NothingAtAll", 0, 0, true},
};

class TinyOutputRun : public testing::TestWithParam<TinyOutput> {};

TEST_P(TinyOutputRun, RendersEveryFramePlaysAndStores) {
    const TinyOutput& c = GetParam();
    core::Log deviceLog;
    deviceLog.setSink({});
    auto device = core::RenderDevice::createOffscreen(c.width, c.height, deviceLog);
    EXPECT_EQ(device == nullptr, c.refused);
    EXPECT_EQ(deviceLog.lines().size(), c.refused ? 1u : 0u) << "a refused size is said once";
    StoredGame game(std::move(device), c.width, c.height);
    const auto& window = game.engine().scenes().project().window;
    const core::PixelSize expected = c.refused ? core::PixelSize{window.width, window.height}
                                               : core::PixelSize{c.width, c.height};
    EXPECT_EQ(game.device().outputSize(), expected);
    game.load("Game");
    game.engine().setRendering(true);
    ASSERT_TRUE(game.idle(2));
    EXPECT_EQ(game.ui().outputSize(), expected) << "the UI follows the device";

    // Taps at the corners and the middle of a screen that has almost no pixels.
    for (const auto& [x, y] : std::vector<std::pair<float, float>>{{0, 0}, {1, 1}, {0.5f, 0.5f}, {1, 0}}) {
        StoredGame::pushFinger(SDL_FINGERDOWN, x, y);
        StoredGame::pushFinger(SDL_FINGERMOTION, 1 - x, 1 - y);
        StoredGame::pushFinger(SDL_FINGERUP, 1 - x, 1 - y);
        ASSERT_TRUE(game.idle(2));
    }
    // A full-size picture costs a software renderer dearly; the tiny ones are drawn all through.
    if (c.refused) game.engine().setRendering(false);
    ASSERT_TRUE(game.playUntilTokens(90 * kSecond)) << game.status();
    ASSERT_TRUE(game.jumpIntoTheGap()) << game.status();
    game.engine().setRendering(false);
    const StoredValues stored = storedValues(game.engine().prefs());
    EXPECT_EQ(describe(game.closeAndReopen()), describe(stored));
}

INSTANTIATE_TEST_SUITE_P(WindowLifecycle, TinyOutputRun, testing::ValuesIn(tinyOutputs),
                         [](const auto& info) { return std::string(info.param.name); });

bool finite(const core::Rect& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.w) && std::isfinite(r.h);
}

// A minimised window can report an output of no pixels between two frames:
// presses and layout queries against it must find nothing, and the next
// frame lays out at the device's size again with the buttons working.
TEST(WindowLifecycle, AnEmptyOutputBetweenFramesHitsNothingAndRecovers) {
    StoredGame game;
    game.load("Game");
    ASSERT_TRUE(game.idle(2));
    core::SceneObject* pauseButton = game.engine().scene().find("PauseCanvas/Panel/ButtonPlay");
    ASSERT_NE(pauseButton, nullptr) << "a run starts paused, with its play button";
    const core::Rect normal = game.ui().screenRectOf(*pauseButton);
    ASSERT_FALSE(normal.empty());

    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{0, 0}, {0, 960}, {540, 0}, {-5, -5}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        game.ui().setOutputSize(w, h);
        game.pump().setOutputSize(w, h);
        const core::Rect r = game.ui().screenRectOf(*pauseButton);
        EXPECT_TRUE(finite(r)) << r.x << "," << r.y << " " << r.w << "x" << r.h;
        EXPECT_EQ(game.ui().buttonAt(normal.center()), nullptr) << "nothing is on an empty screen";
        StoredGame::pushFinger(SDL_FINGERDOWN, 0.5f, 0.5f);
        StoredGame::pushFinger(SDL_FINGERUP, 0.5f, 0.5f);
        ASSERT_TRUE(game.pump().pump());
        EXPECT_EQ(game.engine().time().timeScale(), 0.0f) << "a press on an empty screen must not start the run";
    }

    ASSERT_TRUE(game.idle(1));
    EXPECT_EQ(game.ui().outputSize(), (core::PixelSize{540, 960}));
    game.pump().setOutputSize(540, 960);
    const core::Rect again = game.ui().screenRectOf(*pauseButton);
    EXPECT_EQ(again.center().x, normal.center().x);
    EXPECT_EQ(again.center().y, normal.center().y);
    StoredGame::pushFinger(SDL_FINGERDOWN, again.center().x / 540, again.center().y / 960);
    StoredGame::pushFinger(SDL_FINGERUP, again.center().x / 540, again.center().y / 960);
    ASSERT_TRUE(game.idle(2));
    EXPECT_EQ(game.engine().time().timeScale(), 1.0f) << "the play button works again once the output is back";
}

// A real window (SDL's dummy video driver in tests) sized to one pixel and
// back mid-run: SDL's own resize events reach the layout through the pump.
// The window is one the game keeps at the size it opened with (a recorded
// run's): a resizable one the game itself brings back to its allowed shapes
// at once, so it never stays at one pixel (see the window-shape tests).
TEST(WindowLifecycle, AWindowResizedToOnePixelAndBackMidRun) {
    core::Log deviceLog;
    deviceLog.setSink({});
    auto window = core::RenderDevice::createWindow("Pillarleap", 90, 160, false, false, deviceLog);
    if (!window) GTEST_SKIP() << "no window can be made here (no video driver)";
    SDL_Window* sdlWindow = window->sdlWindow();
    StoredGame game(std::move(window));
    game.load("Game");
    game.engine().setRendering(true);
    ASSERT_TRUE(game.play(kSecond));

    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{1, 1}, {1, 160}, {90, 1}, {90, 160}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        SDL_SetWindowSize(sdlWindow, w, h);
        ASSERT_TRUE(game.play(kSecond / 2));
        EXPECT_EQ(game.device().outputSize(), (core::PixelSize{w, h}));
        EXPECT_EQ(game.ui().outputSize(), (core::PixelSize{w, h}));
    }
    ASSERT_TRUE(game.playUntilTokens(90 * kSecond)) << game.status();
    ASSERT_TRUE(game.jumpIntoTheGap()) << game.status();
    game.engine().setRendering(false);
    const StoredValues stored = storedValues(game.engine().prefs());
    EXPECT_EQ(describe(game.closeAndReopen()), describe(stored));
}

}  // namespace
}  // namespace reliability
