// Quick taps on the shipped game, sent through SDL's queue as a keyboard
// sends them: Space pressed and released before the next frame, or pressed
// and released while the run is paused. Either launches the character with
// no upward speed, so it never leaves its column's top; it must stand on that
// column again, able to jump, and the run goes on.
#include <string>

#include <gtest/gtest.h>

#include "reliability/stored_game.h"

namespace {

using reliability::StoredGame;

constexpr int kSecond = 60;

enum class When { Playing, Paused };

struct TapCase {
    const char* name;
    When when;
};

void PrintTo(const TapCase& c, std::ostream* os) { *os << c.name; }

class QuickTap : public ::testing::TestWithParam<TapCase> {};

TEST_P(QuickTap, LeavesTheCharacterOnItsColumnAbleToJump) {
    StoredGame game;
    game.load("Game");
    // Every run starts paused; resumed, the character drops onto the first column.
    ASSERT_TRUE(game.idle(1));
    StoredGame::tapKey(SDLK_ESCAPE);
    core::SceneObject* player = nullptr;
    for (int i = 0; i < 5 * kSecond && !(player && player->parent()); ++i) {
        ASSERT_TRUE(game.idle(1));
        player = game.engine().scene().findWithTag("Player");
    }
    ASSERT_TRUE(player && player->parent()) << game.status();
    ASSERT_TRUE(game.idle(kSecond / 2));
    core::SceneObject* column = player->parent();

    if (GetParam().when == When::Paused) {
        StoredGame::tapKey(SDLK_ESCAPE);
        ASSERT_TRUE(game.idle(1));
        ASSERT_EQ(game.engine().time().timeScale(), 0.0f) << "paused";
        StoredGame::pushKey(SDL_KEYDOWN, SDLK_SPACE);
        ASSERT_TRUE(game.idle(10));
        StoredGame::pushKey(SDL_KEYUP, SDLK_SPACE);
        ASSERT_TRUE(game.idle(10));
        StoredGame::tapKey(SDLK_ESCAPE);
    } else {
        StoredGame::tapKey(SDLK_SPACE);
    }
    ASSERT_TRUE(game.idle(kSecond));
    ASSERT_EQ(game.engine().time().timeScale(), 1.0f) << game.status();
    EXPECT_EQ(player->parent(), column) << "stranded off its column's top; " << game.status();

    // The bot plays on from there: it jumps and lands on the columns ahead.
    ASSERT_TRUE(game.play(10 * kSecond));
    ASSERT_NE(game.bot(), nullptr);
    EXPECT_GT(game.bot()->stats().landings, 0) << game.status();
    EXPECT_NE(player->parent(), column) << game.status();
}

INSTANTIATE_TEST_SUITE_P(, QuickTap,
                         ::testing::Values(TapCase{"WithinOneFrame", When::Playing},
                                           TapCase{"WhilePaused", When::Paused}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
