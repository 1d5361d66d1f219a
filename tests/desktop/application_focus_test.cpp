// The window's focus events reaching Engine::setApplicationFocus through the
// event pump, as the executable's window loop wires them, on every screen
// that is not a run (leaving mid-charge: leaving_mid_charge_test.cpp; the
// engine's own notification: tests/core/kernel/application_focus_test.cpp).
#include <string>

#include <gtest/gtest.h>

#include "core/kernel/scene_manager.h"
#include "core/ui/ui_system.h"
#include "desktop/focused_game.h"
#include "reliability/stored_game.h"

namespace reliability {
namespace {

constexpr int kSecond = 60;

using desktop_testing::FocusedGame;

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
