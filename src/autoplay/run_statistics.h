// RunStatistics: what a headless run prints at its end, counted by watching
// the game, whoever plays it — the autoplay bot, a replayed recording, or a
// player at the keyboard.
//
//   RunStatistics& stats = RunStatistics::watch(engine);  // before the first frame
//   for (...) { bot.beforeFrame(); engine.step(1); }
//   std::puts(stats.json(frames, engine.time().timeSinceStart(), wall).c_str());
//
// It counts from the game's named messages (one of the engine's message
// watchers, added by the first watch()) and reads the play scene's
// controller at the end of every frame. It is an engine system,
// so it sees every frame however the loop is driven, and it lasts as long as
// the engine: its counts span restarts of the scene and every bot made on
// that engine.
//
// A run is one life of the character: it begins when a play scene's
// controller appears or a continue revives the character, and ends at the
// character's death or at the end of the simulation. Its length is in game
// seconds, so time spent paused does not count.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/kernel/engine.h"
#include "core/kernel/ref.h"

namespace Pillarleap {

class PLPGameController;

struct RunStats {
    int landings = 0;         // landings that scored (a new column)
    int perfectLandings = 0;  // landings that hit the perfect entry of the bonus table
    int deaths = 0;
    int continuesUsed = 0;
    int restarts = 0;         // play scenes loaded again after the first (restart, or menu and back)
    int columnsCreated = 0;
    int jumps = 0;            // charges begun by a character standing on a column
    int score = 0;            // the score of the scene in progress (or the last one)
    int bestScore = 0;        // the best score of any scene
    int level = 1;            // the level of the scene in progress
    int bestLevel = 1;        // the highest level any scene reached
    // By level, from level 1; the last row also holds every level above it
    // (levelRows levels in all). Game seconds lived at the level, deaths at
    // it, and the game seconds since the first frame when a scene first
    // reached it (only levels reached have one).
    static constexpr int levelRows = 40;
    std::vector<double> levelSeconds = std::vector<double>(levelRows, 0.0);
    std::vector<int> levelDeaths = std::vector<int>(levelRows, 0);
    std::vector<double> levelReachedAt{0.0};
    // Landings in the last whole hour of game time (all of them in a run
    // shorter than an hour): a long run that still lands shows it here.
    int landingsLastHour = 0;
};

class RunStatistics final : public core::EngineSystem {
public:
    // The engine's statistics, installed on first use. Call it before the
    // frames it should count.
    static RunStatistics& watch(core::Engine& engine);

    explicit RunStatistics(core::Engine& engine);
    RunStatistics(const RunStatistics&) = delete;
    RunStatistics& operator=(const RunStatistics&) = delete;

    const RunStats& stats() const { return stats_; }
    // Game seconds of every run so far: the finished ones, then the one in
    // progress (when it has lasted any time).
    std::vector<double> runSeconds() const;

    // The summary as one line of JSON, with the run's frame and time figures.
    std::string json(std::uint64_t frames, double simulatedSeconds, double wallSeconds) const;

    void endFrame() override;

private:
    void observe(core::SceneObject& target, std::string_view message);
    void newScene(PLPGameController& controller);
    void beginRun();
    void endRun();
    // Adds the seconds lived since they were last counted to the level in progress.
    void countLevelTime();
    // The row of RunStats' by-level figures for the level in progress.
    std::size_t levelRow() const;

    core::Engine& engine_;
    RunStats stats_;
    core::ObjectRef controllerObject_;
    bool seenScene_ = false;
    float startMovingChance_ = 0;
    float movingChanceStep_ = 0;
    bool alive_ = false;
    double runStart_ = 0;
    double countedUntil_ = 0;  // game time up to which the lived seconds are in levelSeconds
    std::vector<double> finishedRuns_;
    // Landings per game hour, to show that a long run still lands at its
    // end: those of the last whole hour, and the count when this hour began.
    long long hour_ = 0;
    int landingsAtHourStart_ = 0;
    int landingsLastHour_ = -1;  // -1: no whole hour yet
};

}  // namespace Pillarleap
