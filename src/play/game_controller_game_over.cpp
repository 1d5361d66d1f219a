// PLPGameController: the end of a run and the continue from the last column.
#include "core/kernel/scene_manager.h"
#include "play/game_controller.h"

#include "core/audio/audio_source.h"
#include "core/kernel/engine.h"
#include "core/math/number_format.h"
#include "core/math/saturating.h"
#include "play/scene_edits.h"
#include "progress/stored_keys.h"

namespace Pillarleap {

core::Routine PLPGameController::GameOver(float delay) {
    // The running powerups end at their next step, after the statistics of
    // this game over are saved.
    for (Types::Powerup& p : powerups) p.duration = 0;
    SaveStats();
    co_await core::waitSeconds(delay);

    if (core::AudioSource* audio = soundPlayer(); audio && soundGameOver) audio->playOneShot(soundGameOver);
    isGameOver = true;
    setActiveIfSet(pauseCanvas, false);
    setActiveIfSet(gameCanvas, false);
    core::SceneObject* canvas = gameOverCanvas.get();
    if (!canvas) co_return;
    canvas->setActive(true);
    setTextAt(*canvas, "TextScore", "分数 " + core::formatInt(score));
    storeBestScore();
    setTextAt(*canvas, "TextHighScore", "最高分 " + core::formatInt(highScore));
    showNewBest(*canvas);
    // The continue control follows the continues left also when the scene
    // data shows it while none are left.
    showContinueButton();
}

void PLPGameController::storeBestScore() {
    // The best score belongs to this scene and is compared only where a
    // game-over screen shows it.
    if (!gameOverCanvas || score <= highScore) return;
    highScore = score;
    beatBest = true;
    engine().prefs().setInt(Keys::highScore(engine().scenes().currentName()), score);
}

void PLPGameController::keepRunRecords() {
    SaveStats();
    storeBestScore();
}

void PLPGameController::SaveStats() {
    core::PrefStore& prefs = engine().prefs();
    longestDistance = prefs.getInt(Keys::LongestDistance, longestDistance);
    if (currentDistance > longestDistance) prefs.setInt(Keys::LongestDistance, currentDistance);
    prefs.setInt(Keys::TotalPowerups, totalPowerups);
}

void PLPGameController::Continue() {
    if (continues < 1) return;
    if (core::SceneObject* player = character()) {
        if (core::SceneObject* column = lastLandedObject.get()) player->setPosition(column->position());
        player->sendMessage("NotDead");
    }
    isGameOver = false;
    setActiveIfSet(gameCanvas, true);
    setActiveIfSet(gameOverCanvas, false);
    ChangeContinues(-1);
}

void PLPGameController::ChangeContinues(int changeValue) {
    continues = core::saturatingAdd(continues, changeValue);
    showContinueButton();
}

void PLPGameController::showNewBest(core::SceneObject& canvas) {
    core::SceneObject* line = canvas.find("TextNewBest");
    if (!line) return;
    // The caption is the game's own text, set here as the score lines' captions are.
    setTextAt(canvas, "TextNewBest", "新纪录 NEW BEST");
    line->setActive(beatBest);
}

void PLPGameController::showContinueButton() {
    if (core::SceneObject* canvas = gameOverCanvas.get())
        if (core::SceneObject* button = canvas->find("ButtonContinue")) button->setActive(continues >= 1);
}

}  // namespace Pillarleap
