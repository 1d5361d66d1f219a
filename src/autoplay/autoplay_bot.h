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
// Its skill (0 to 1) says how much of a person's imprecision it has. At 1 it
// plays as exactly as it can. Below 1 it makes a person's errors, in seconds
// and world units rather than frames: it starts charging late after a
// landing and answers a screen late; it misjudges the landing point by a
// share of the gap (more over its first jumps, while it learns how a hold
// maps to a distance); it misjudges where a moving column will be by a share
// of how far the column moves while the jump is held and flown; it lets go
// early or late by a share of the hold (interval timing's constant
// coefficient of variation); and now and then it has a lapse with every
// error larger. Each error is a fixed draw times (1 - skill), drawn in the
// same order at every skill, so a lower skill makes the same jump worse.
// The draws come from its own random generator, seeded from the run's seed:
// the game's shared generator, and so the columns, stay as they would be.
//
// What happened in the run is counted by RunStatistics, which the bot uses
// (and installs when it is not there yet); stats() and json() read it.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "autoplay/run_statistics.h"
#include "core/kernel/ref.h"
#include "core/random/random.h"

namespace core {
class Engine;
class InputRecorder;
class SceneObject;
}  // namespace core

namespace Pillarleap {

class PLPGameController;
class PLPPlayer;

struct BotSettings {
    double skill = 1;         // 1: no human error; 0: the clumsiest person
    std::uint32_t seed = 1;   // seeds the bot's own generator (the run's --seed)
};

class AutoplayBot {
public:
    explicit AutoplayBot(core::Engine& engine, BotSettings settings = {});
    ~AutoplayBot();
    AutoplayBot(const AutoplayBot&) = delete;
    AutoplayBot& operator=(const AutoplayBot&) = delete;

    // Looks at the scene after the last frame and sets the buttons for the next.
    void beforeFrame();
    const RunStats& stats() const { return statistics_.stats(); }
    // The statistics as one line of JSON, with the run's frame and time figures.
    std::string json(std::uint64_t frames, double simulatedSeconds, double wallSeconds) const {
        return statistics_.json(frames, simulatedSeconds, wallSeconds);
    }

    // The bot's pointer presses on the UI are kept by `recorder` too (its
    // buttons are heard by the recorder through the input); null to stop.
    void setRecorder(core::InputRecorder* recorder) { recorder_ = recorder; }

private:
    struct Sample {
        double time;
        float y;
    };

    void newRun(PLPGameController& controller);
    void play(PLPGameController& controller, core::SceneObject& player);
    // The charge that carries the character from where it stands to
    // `aimOffset` past the centre of `target`, or a negative number when none does.
    // `heightError` is how much higher than it will be the target is believed to be.
    float chargeFor(core::SceneObject& player, core::SceneObject& column, core::SceneObject& target,
                    float moveSpeed, float gravity, float chargeMax, float aimOffset, float heightError);
    // The height `column` will have `seconds` from now, from its recent heights.
    float predictHeight(core::SceneObject& column, float seconds) const;
    core::SceneObject* nextColumn(const core::SceneObject& current);
    void trackTarget(core::SceneObject* target);
    void tap(const char* button);
    void holdJump(bool hold);
    void click(core::SceneObject& buttonObject);

    // The person's side (skill below 1): waits, errors and lapses.
    bool human() const { return skill_ < 1; }
    // How much of a novice's (skill 0.5) errors this skill has: 0 at skill 1, 1 at 0.5.
    double novice() const { return (1 - skill_) / 0.5; }
    int framesOf(double seconds) const;
    double gaussian();           // standard normal, from the bot's own generator
    void sawScreen(int screen);  // a pause or game-over screen came up: react to it late
    // Draws the errors of the jump about to start from `column` to `target`.
    void planJump(core::SceneObject& player, core::SceneObject& column, core::SceneObject& target,
                  const PLPPlayer& hero, float chargeSpeed, float gravity);

    core::Engine& engine_;
    RunStatistics& statistics_;
    core::Engine::MessageObserverToken columnWatch_ = 0;
    core::InputRecorder* recorder_ = nullptr;
    core::ObjectRef controllerObject_;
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

    double skill_;
    core::Random random_;
    int screen_ = 0;            // the screen last reacted to (0: none, playing)
    int landingDelay_ = 0;      // extra frames before charging on this column
    float aimOffset_ = 0;       // where past the centre this jump is aimed
    float heightError_ = 0;     // how much higher than it will be the target is believed to land
    float releaseError_ = 0;    // how many charge steps late this jump lets go (negative: early)
    int heldFrames_ = 0;        // frames this jump has been held
    int jumpsThisRun_ = 0;      // jumps planned since the play scene was loaded (learning)
};

}  // namespace Pillarleap
