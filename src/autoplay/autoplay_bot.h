// AutoplayBot: plays the play scene the way a player at the keyboard would.
//
// Between frames it looks at what is on screen — the character, the column
// it stands on, the next column, the power bar and the pause and game-over
// screens — and sets the engine's virtual buttons for the next frame: it
// taps "Cancel" to start a paused run, holds "Jump" while the power bar fills
// and lets go at the frame whose charge carries the character to the centre
// of the next column, clicks the game-over screen's continue control while it
// is shown and taps "Submit" to restart otherwise. Input, physics and scoring
// run unchanged; the bot only chooses when the buttons go down and up, so a
// seed replays a run exactly.
//
// It counts what happened by watching the engine's named messages (it takes
// the engine's message observer for as long as it lives), and its counts
// span restarts of the scene.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "core/object/ref.h"

namespace core {
class Engine;
class SceneObject;
}  // namespace core

namespace Pillarleap {

class PLPGameController;

struct AutoplayStats {
    int landings = 0;         // landings that scored (a new column)
    int perfectLandings = 0;  // landings that hit the perfect entry of the bonus table
    int deaths = 0;
    int continuesUsed = 0;
    int restarts = 0;
    int columnsCreated = 0;
    int jumps = 0;
    int score = 0;       // the score of the run in progress (or the last one)
    int bestScore = 0;   // the best score of any run
    int level = 1;       // the level of the run in progress
    int bestLevel = 1;   // the highest level any run reached
};

class AutoplayBot {
public:
    explicit AutoplayBot(core::Engine& engine);
    ~AutoplayBot();
    AutoplayBot(const AutoplayBot&) = delete;
    AutoplayBot& operator=(const AutoplayBot&) = delete;

    // Looks at the scene after the last frame and sets the buttons for the next.
    void beforeFrame();
    const AutoplayStats& stats() const { return stats_; }

    // The statistics as one line of JSON, with the run's frame and time figures.
    std::string json(std::uint64_t frames, double simulatedSeconds, double wallSeconds) const;

private:
    struct Sample {
        double time;
        float y;
    };

    void observe(core::SceneObject& target, const std::string& message);
    void newRun(PLPGameController& controller);
    void readScore(PLPGameController& controller);
    void play(PLPGameController& controller, core::SceneObject& player);
    // The charge that carries the character from where it stands to the
    // centre of `target`, or a negative number when none does.
    float chargeFor(core::SceneObject& player, core::SceneObject& column, core::SceneObject& target,
                    float moveSpeed, float gravity, float chargeMax);
    // The height `column` will have `seconds` from now, from its recent heights.
    float predictHeight(core::SceneObject& column, float seconds) const;
    core::SceneObject* nextColumn(const core::SceneObject& current);
    void trackTarget(core::SceneObject* target);
    void tap(const char* button);
    void holdJump(bool hold);
    void click(core::SceneObject& buttonObject);

    core::Engine& engine_;
    AutoplayStats stats_;
    core::ObjectRef controllerObject_;
    float startMovingChance_ = 0;
    float movingChanceStep_ = 0;
    bool jumpHeld_ = false;
    int cooldown_ = 0;          // frames to wait after a tap or click for the screen to answer
    int settledFrames_ = 0;     // frames the character has stood on its column
    core::ObjectRef standingOn_;
    core::ObjectRef target_;
    std::deque<Sample> targetHeights_;
    std::deque<core::ObjectRef> columns_;  // every column made, oldest first
    static constexpr float forgetBehind = 50;  // world units behind the character
    int clickPointer_ = -1;     // a pointer held down on a button, let go next frame
    float clickX_ = 0, clickY_ = 0;
};

}  // namespace Pillarleap
