// PLPGameController: the one component that runs a play scene.
//
// It keeps the scene's tuning values and the state of the current run, sets
// the scene up (stored progress, the chosen character, the first columns,
// paused), and in every frame reads the virtual buttons, makes the camera
// follow the character, tells the character to die below the death line,
// scrolls the background layers with the camera and keeps columns generated
// ahead of it. Landings reach it as "ChangeScore" from the character; every
// named message it sends requires a receiver. It sits on the object tagged
// "GameController", whose audio source is the play scene's shared sound source.
//
// The sources are split by subject: game_controller.cpp (set-up, frame,
// controls), game_controller_columns.cpp (columns and level-ups),
// game_controller_scoring.cpp, game_controller_powerups.cpp and
// game_controller_game_over.cpp.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "core/audio/audio_clip.h"
#include "core/math/vec.h"
#include "core/kernel/reflect.h"
#include "core/kernel/component.h"
#include "core/kernel/ref.h"
#include "core/kernel/routine.h"
#include "core/kernel/asset_ref.h"
#include "core/kernel/template_ref.h"
#include "play/play_records.h"

namespace core {
class AudioSource;
}

namespace Pillarleap {

struct GameControllerTestAccess;

class PLPGameController : public core::Component {
public:
    static void describe(core::TypeBuilder<PLPGameController>& t) {
        t.name("PLPGameController");
        t.field("playerObjects", &PLPGameController::playerObjects);
        t.field("currentPlayer", &PLPGameController::currentPlayer);
        t.field("cameraObject", &PLPGameController::cameraObject);
        t.field("cameraSpeed", &PLPGameController::cameraSpeed);
        t.field("loopingBackground", &PLPGameController::loopingBackground);
        t.field("columns", &PLPGameController::columns);
        t.field("movingColumns", &PLPGameController::movingColumns);
        t.field("movingColumnChance", &PLPGameController::movingColumnChance);
        t.field("columnGapRange", &PLPGameController::columnGapRange);
        t.field("columnHeightRange", &PLPGameController::columnHeightRange);
        t.field("precreateColumns", &PLPGameController::precreateColumns);
        t.field("nextColumnPosition", &PLPGameController::nextColumnPosition);
        t.field("items", &PLPGameController::items);
        t.field("itemRate", &PLPGameController::itemRate);
        t.field("powerups", &PLPGameController::powerups);
        t.field("jumpButton", &PLPGameController::jumpButton);
        t.field("playerAutoJump", &PLPGameController::playerAutoJump);
        t.field("landingBonuses", &PLPGameController::landingBonuses);
        t.field("bonusText", &PLPGameController::bonusText);
        t.field("score", &PLPGameController::score);
        t.field("scoreText", &PLPGameController::scoreText);
        t.field("gameSpeed", &PLPGameController::gameSpeed);
        t.field("levelUpEveryScore", &PLPGameController::levelUpEveryScore);
        t.field("columnHeightIncrease", &PLPGameController::columnHeightIncrease);
        t.field("columnHeightMax", &PLPGameController::columnHeightMax);
        t.field("increaseMovingColumnChance", &PLPGameController::increaseMovingColumnChance);
        t.field("deathLineHeight", &PLPGameController::deathLineHeight);
        t.field("continues", &PLPGameController::continues);
        t.field("gameCanvas", &PLPGameController::gameCanvas);
        t.field("pauseCanvas", &PLPGameController::pauseCanvas);
        t.field("gameOverCanvas", &PLPGameController::gameOverCanvas);
        t.field("mainMenuLevelName", &PLPGameController::mainMenuLevelName);
        t.field("soundLevelUp", &PLPGameController::soundLevelUp);
        t.field("levelUpText", &PLPGameController::levelUpText);
        t.field("soundGameOver", &PLPGameController::soundGameOver);
        t.field("soundSourceTag", &PLPGameController::soundSourceTag);
        t.field("confirmButton", &PLPGameController::confirmButton);
        t.field("pauseButton", &PLPGameController::pauseButton);

        t.op("ChangeScore", &PLPGameController::ChangeScore);
        t.op("UpdateScore", &PLPGameController::UpdateScore);
        t.op("LevelUp", &PLPGameController::LevelUp);
        t.op("SetScoreMultiplier", &PLPGameController::SetScoreMultiplier);
        t.op("Pause", &PLPGameController::Pause);
        t.op("Unpause", &PLPGameController::Unpause);
        t.op("GameOver", &PLPGameController::GameOver);
        t.op("Restart", &PLPGameController::Restart);
        t.op("MainMenu", &PLPGameController::MainMenu);
        t.op("Continue", &PLPGameController::Continue);
        t.op("ChangeContinues", &PLPGameController::ChangeContinues);
        t.op("SetPlayer", &PLPGameController::SetPlayer);
        t.op("StartJump", &PLPGameController::StartJump);
        t.op("EndJump", &PLPGameController::EndJump);
        t.op("RescalePlayer", &PLPGameController::RescalePlayer);
        t.op("ActivatePowerup", &PLPGameController::ActivatePowerup);
        t.op("SaveStats", &PLPGameController::SaveStats);
    }

    // Settings (scene data), with the game's defaults.
    std::vector<core::ObjectRef> playerObjects;
    int currentPlayer = 0;
    core::ObjectRef cameraObject;
    float cameraSpeed = 10;
    std::vector<Types::LoopingBackground> loopingBackground;
    std::vector<core::TemplateRef> columns;
    std::vector<core::TemplateRef> movingColumns;
    float movingColumnChance = 0;
    core::Vec2 columnGapRange{3, 7};
    core::Vec2 columnHeightRange{-4, 0};
    int precreateColumns = 20;
    core::Vec2 nextColumnPosition{0, -2};
    std::vector<core::TemplateRef> items;
    int itemRate = 8;
    std::vector<Types::Powerup> powerups;
    std::string jumpButton = "Jump";
    bool playerAutoJump = true;
    std::vector<Types::LandingBonus> landingBonuses;
    core::ObjectRef bonusText;
    int score = 0;
    core::ObjectRef scoreText;
    float gameSpeed = 1;
    int levelUpEveryScore = 1000;
    core::Vec2 columnHeightIncrease{-0.2f, 0.2f};
    core::Vec2 columnHeightMax{-4, 1};
    float increaseMovingColumnChance = 0.05f;
    float deathLineHeight = -2;
    int continues = 1;
    core::ObjectRef gameCanvas;
    core::ObjectRef pauseCanvas;
    core::ObjectRef gameOverCanvas;
    std::string mainMenuLevelName = "MainMenu";
    core::AssetRef<core::AudioClip> soundLevelUp;
    // The level-up caption: put over the character at every level-up, like
    // the bonus label (a child "Text" with a UI text, maybe an animation).
    core::ObjectRef levelUpText;
    core::AssetRef<core::AudioClip> soundGameOver;
    std::string soundSourceTag = "GameController";
    std::string confirmButton = "Submit";
    std::string pauseButton = "Cancel";

    // Public operations.
    void Continue();
    void ChangeContinues(int changeValue);
    void StartJump();

    // Losing focus during a run pauses it as the pause button does; coming
    // back leaves it paused until the player resumes.
    void onApplicationFocus(bool focused) override;

protected:
    void start() override;
    void update() override;

private:
    // Tests read the run state, and put a run into a chosen state, through this.
    friend struct GameControllerTestAccess;

    // Columns and level-ups (game_controller_columns.cpp).
    void createColumn(int columnCount, bool giveBonus);
    void UpdateScore();
    void LevelUp();

    // Runs of any length (game_controller_long_run.cpp). Columns and
    // pickups the camera has left behind are removed (all but the column a
    // continue goes back to), and once the camera is far along the world is
    // moved back towards the origin, every world object together, so that
    // positions keep the precision of a run's first minutes: past about
    // 2 million units a float's spacing is a quarter of a unit, and the
    // character no longer lands.
    static constexpr float keepBehindCamera = 200;  // world units behind the camera still kept
    static constexpr float recentreFrom = 2048;    // the camera x that moves the world back...
    static constexpr float recentreStep = 1024;    // ...by a whole multiple of this (exact in a float)
    void forgetWhatIsBehind(const core::SceneObject& camera);
    void keepNearTheOrigin(const core::SceneObject& camera);
    // The columns and pickups made, oldest (leftmost) first.
    std::deque<core::ObjectRef> madeObjects_;

    // Scoring (game_controller_scoring.cpp).
    void ChangeScore(core::SceneObject* landedObject);
    void SetScoreMultiplier(int setValue);
    // Puts the level-up caption over the character with the level just reached.
    void showLevelUp();
    // Puts the bonus label over the character with the points just earned.
    void showBonus(const core::SceneObject& player, int points);

    // Controls (game_controller.cpp).
    void Pause();
    void Unpause();
    void Restart();
    void MainMenu();
    void SetPlayer(int playerNumber);
    void EndJump();
    void RescalePlayer(float targetScale);

    // Powerups (game_controller_powerups.cpp).
    core::Routine ActivatePowerup(int powerupIndex);

    // Game over and continue (game_controller_game_over.cpp).
    core::Routine GameOver(float delay);
    void SaveStats();
    // A run left before its game over (restart or main menu from the pause
    // panel) keeps what a game over would have kept: the statistics and a
    // new best score.
    void keepRunRecords();
    // Stores the score as this scene's best when it beats it.
    void storeBestScore();
    // Shows the continue control of the game-over screen while continues are left.
    void showContinueButton();
    // Shows the game-over screen's "TextNewBest" line while this run holds a new best score.
    void showNewBest(core::SceneObject& canvas);

    // The active character's object when it exists (set, in the list, not destroyed).
    core::SceneObject* character() const;
    // The audio source that plays the controller's sounds, when there is one.
    core::AudioSource* soundPlayer() const;
    void prepareBackgrounds();

    // Run state.
    int itemRateCount = 0;
    int currentStreak = 0;
    int highScore = 0;
    int scoreMultiplier = 1;
    int levelProgress = 0;
    int level = 1;  // the level shown by the level-up caption; 1 before the first level-up
    core::ObjectRef lastLandedObject;
    bool isGameOver = false;
    core::ObjectRef soundSource;
    bool isPaused = false;
    // The loop counter of the controller's recorded state. The loops here
    // keep their counters local, so that a message sent from inside one loop
    // can never disturb another.
    int index = 0;
    int currentDistance = 0;
    int longestDistance = 0;
    int longestStreak = 0;
    int totalPowerups = 0;
    // This run has beaten the best score held when the scene started; a
    // continue keeps it, so a later game over of the same run still says so.
    bool beatBest = false;
    int currentPowerUpStreak = 0;
    int longestPowerUpStreak = 0;
};

}  // namespace Pillarleap
