/*
 * Logs the game over, then passes the ad request to the manager if one exists.
 */
#include "ads/game_over.h"

#include "ads/ad_empty.h"
#include "core/kernel/engine.h"
#include "core/kernel/reflect.h"

void GameOver::describe(core::TypeBuilder<GameOver>& t) { t.name("GameOver"); }

void GameOver::onEnable() {
    engine().log().info("游戏结束");
    if (AdEmpty::Instance) AdEmpty::Instance->ADShowChaPing();
}
