/*
 * Counts landings, deaths, lives and time per level for one engine, from two sources that both
 * write to stats_. Named messages reach observe(), which raises counters and begins or ends a
 * life. At the end of each frame, endFrame() finds or rechecks the play scene's controller, books
 * the seconds lived and reads score and level from it. A message that arrives between two frame
 * ends is therefore filed under the level last read. json() and runSeconds() only read, so they
 * can be called in the middle of a life.
 */
#include "autoplay/run_statistics.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <fmt/format.h>

#include "objects/column.h"
#include "play/game_controller.h"

namespace Pillarleap {

RunStatistics& RunStatistics::watch(core::Engine& engine) {
    if (RunStatistics* stats = engine.system<RunStatistics>()) return *stats;
    // The observer is added only together with a new system: a second one would count every
    // message twice.
    RunStatistics& stats = engine.addSystem(std::make_unique<RunStatistics>(engine));
    // The statistics last as long as the engine, and so does their watcher.
    engine.addMessageObserver([&stats](core::SceneObject& target, std::string_view message, const core::Value&) {
        stats.observe(target, message);
    });
    return stats;
}

RunStatistics::RunStatistics(core::Engine& engine) : engine_(engine) {}

void RunStatistics::observe(core::SceneObject& target, std::string_view message) {
    // Some messages count only when they go to the controller or the player, so the same name sent
    // to another object is ignored.
    const bool toController = target.compareTag("GameController");
    if (message == "ChangeScore" && toController) ++stats_.landings;
    else if (message == "PerfectLanding") ++stats_.perfectLandings;
    else if (message == "GameOver" && toController) {
        ++stats_.deaths;
        ++stats_.levelDeaths[levelRow()];
        endRun();
    } else if (message == "NotDead") {
        ++stats_.continuesUsed;
        beginRun();
    } else if (message == "SetMoveRange") ++stats_.columnsCreated;
    else if (message == "StartJump" && target.compareTag("Player")) {
        // A press only starts a charge where the character stands on a column.
        const core::SceneObject* column = target.parent();
        if (column && column->getComponent<PLPColumn>()) ++stats_.jumps;
    }
}

void RunStatistics::beginRun() {
    alive_ = true;
    runStart_ = engine_.time().timeSinceStart();
    // Both clocks start together, which keeps the seconds between a death and a continue out of
    // levelSeconds.
    countedUntil_ = runStart_;
}

void RunStatistics::endRun() {
    // A death and the loss of the scene can both try to end the same life; only the first stores a
    // length.
    if (!alive_) return;
    countLevelTime();
    alive_ = false;
    finishedRuns_.push_back(engine_.time().timeSinceStart() - runStart_);
}

void RunStatistics::countLevelTime() {
    // The seconds lived since last counted go to the level in progress, so
    // the levels' seconds add up to the lives' exactly.
    const double now = engine_.time().timeSinceStart();
    stats_.levelSeconds[levelRow()] += now - countedUntil_;
    countedUntil_ = now;
}

void RunStatistics::newScene(PLPGameController& controller) {
    if (seenScene_) ++stats_.restarts;
    seenScene_ = true;
    controllerObject_ = controller.object();
    // The chance at this moment stands for level 1, and endFrame() measures level-ups from it.
    startMovingChance_ = controller.movingColumnChance;
    movingChanceStep_ = controller.increaseMovingColumnChance;
    stats_.score = 0;
    stats_.level = 1;
    beginRun();
}

void RunStatistics::endFrame() {
    // Whole hours since the start: 7199 s gives 1 and 7200 s gives 2, so the body runs on the
    // first frame end of a new hour.
    if (const auto hour = static_cast<long long>(engine_.time().timeSinceStart() / 3600); hour > hour_) {
        // If one frame crosses several hour marks, the last whole hour had no frame end of its own
        // and counts as 0.
        landingsLastHour_ = hour == hour_ + 1 ? stats_.landings - landingsAtHourStart_ : 0;
        landingsAtHourStart_ = stats_.landings;
        hour_ = hour;
    }
    stats_.landingsLastHour = landingsLastHour_ < 0 ? stats_.landings : landingsLastHour_;
    core::SceneObject* object = controllerObject_.get();
    if (!object || object->destroyed()) {
        // The play scene was left (or is not there yet): a life in progress ends with it.
        endRun();
        // The old life was closed above while level still held the old scene's value; newScene()
        // sets it back to 1.
        controllerObject_ = nullptr;
        object = engine_.scene().findWithTag("GameController");
        auto* found = object ? object->getComponent<PLPGameController>() : nullptr;
        // The reference stays null, so the search is repeated at the next frame end.
        if (!found) return;
        newScene(*found);
    }
    auto* controller = object->getComponent<PLPGameController>();
    if (!controller) return;
    // This comes before the level is read again, so the frame's seconds go to the level that was
    // in progress during it.
    if (alive_) countLevelTime();
    stats_.score = controller->score;
    stats_.bestScore = std::max(stats_.bestScore, stats_.score);
    // Every level-up adds the same step to the moving-column chance, without
    // a limit, so the chance tells how many level-ups the scene has had.
    if (movingChanceStep_ > 0)
        stats_.level =
            1 + static_cast<int>(std::lround((controller->movingColumnChance - startMovingChance_) / movingChanceStep_));
    // With a start of 0.1, a step of 0.05 and a chance of 0.2, the level is 1 + 2 = 3; rounding
    // absorbs the float error of repeated additions. A jump of several levels in one frame stores
    // the same time for each of them.
    while (stats_.bestLevel < stats_.level) {
        ++stats_.bestLevel;
        if (stats_.bestLevel <= RunStats::levelRows) stats_.levelReachedAt.push_back(engine_.time().timeSinceStart());
    }
}

// Level 1 gives row 0; level 40 and everything above it give row 39.
std::size_t RunStatistics::levelRow() const {
    return static_cast<std::size_t>(std::clamp(stats_.level, 1, RunStats::levelRows) - 1);
}

namespace {

template <typename T>
std::string jsonList(const std::vector<T>& values, const char* format) {
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) out += ", ";
        out += fmt::format(fmt::runtime(format), values[i]);
    }
    return out + "]";
}

// Levels past the highest one lived at say nothing: they are left off.
template <typename T>
std::vector<T> upToLevel(const std::vector<T>& values, int bestLevel) {
    const std::size_t n = std::min(values.size(), static_cast<std::size_t>(std::clamp(bestLevel, 1, RunStats::levelRows)));
    return std::vector<T>(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n));
}

}  // namespace

std::vector<double> RunStatistics::runSeconds() const {
    std::vector<double> runs = finishedRuns_;
    if (alive_) {
        const double now = engine_.time().timeSinceStart() - runStart_;
        if (now > 0) runs.push_back(now);
    }
    return runs;
}

std::string RunStatistics::json(std::uint64_t frames, double simulatedSeconds, double wallSeconds) const {
    // The life in progress is included, so it counts in the number of runs, the median and the
    // maximum.
    std::vector<double> runs = runSeconds();
    std::sort(runs.begin(), runs.end());
    double median = 0, longest = 0;
    if (!runs.empty()) {
        const std::size_t n = runs.size();
        // The lengths 2, 3, 5 and 9 give (3 + 5) / 2 = 4; an odd count takes the middle one.
        median = n % 2 ? runs[n / 2] : (runs[n / 2 - 1] + runs[n / 2]) / 2;
        longest = runs.back();
    }
    const RunStats& s = stats_;
    return fmt::format(
        R"({{"score": {}, "bestScore": {}, "level": {}, "bestLevel": {}, "landings": {}, "perfectLandings": {}, )"
        R"("deaths": {}, "continuesUsed": {}, "restarts": {}, "columnsCreated": {}, "jumps": {}, "runs": {}, )"
        R"("runSecondsMedian": {:.3f}, "runSecondsMax": {:.3f}, "levelSeconds": {}, "levelDeaths": {}, )"
        R"("levelReachedAt": {}, "landingsLastHour": {}, "frames": {}, "simulatedSeconds": {:.3f}, "wallSeconds": {:.3f}}})",
        s.score, s.bestScore, s.level, s.bestLevel, s.landings, s.perfectLandings, s.deaths, s.continuesUsed,
        s.restarts, s.columnsCreated, s.jumps, runs.size(), median, longest,
        jsonList(upToLevel(s.levelSeconds, s.bestLevel), "{:.3f}"), jsonList(upToLevel(s.levelDeaths, s.bestLevel), "{}"),
        jsonList(s.levelReachedAt, "{:.3f}"), s.landingsLastHour, frames, simulatedSeconds, wallSeconds);
}

}  // namespace Pillarleap
