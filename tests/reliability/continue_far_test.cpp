// A continue on the shipped game after a fall far from the column the
// character last stood on: that column is long out of view (and asleep, out
// of the physics world), yet the character must stand on it again and play on.
#include <gtest/gtest.h>

#include "play/game_controller.h"
#include "reliability/stored_game.h"

namespace {

using reliability::StoredGame;

constexpr int kSecond = 60;

TEST(ContinueFarAway, TheCharacterStandsOnItsLastColumnAgain) {
    StoredGame game;
    game.load("Game");
    ASSERT_TRUE(game.idle(1));
    StoredGame::pushKey(SDL_KEYDOWN, SDLK_ESCAPE);
    StoredGame::pushKey(SDL_KEYUP, SDLK_ESCAPE);
    core::SceneObject* player = nullptr;
    for (int i = 0; i < 5 * kSecond && !(player && player->parent()); ++i) {
        ASSERT_TRUE(game.idle(1));
        player = game.engine().scene().findWithTag("Player");
    }
    ASSERT_TRUE(player && player->parent()) << game.status();
    core::SceneObject* first = player->parent();
    // A full charge (it launches by itself) flies past the columns near the
    // start, and the fall goes on forward to the death line.
    StoredGame::pushKey(SDL_KEYDOWN, SDLK_SPACE);
    ASSERT_TRUE(game.idle(2 * kSecond));
    StoredGame::pushKey(SDL_KEYUP, SDLK_SPACE);
    auto* controller = game.engine().scene().findWithTag("GameController")->getComponent<Pillarleap::PLPGameController>();
    core::SceneObject* over = game.engine().scene().find("GameOverCanvas");
    for (int i = 0; i < 20 * kSecond && !(over && over->activeInHierarchy()); ++i) {
        ASSERT_TRUE(game.idle(1));
        over = game.engine().scene().find("GameOverCanvas");
    }
    ASSERT_TRUE(over && over->activeInHierarchy()) << game.status();
    ASSERT_TRUE(game.idle(2 * kSecond));  // the player reads the screen

    controller->Continue();
    for (int i = 0; i < 3 * kSecond && player->parent() != first; ++i) ASSERT_TRUE(game.idle(1));
    EXPECT_EQ(player->parent(), first) << "not back on its last column; at " << player->position().x << ", "
                                       << player->position().y;
    ASSERT_TRUE(game.idle(2 * kSecond));
    EXPECT_FALSE(over->activeInHierarchy()) << "the continue was lost: game over again";
}

}  // namespace
