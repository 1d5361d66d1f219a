// A live frame: the autoplay bot plays the real "Game" scene at the
// executable's frame time (1/60 s frames, 0.02 s fixed steps), at skill 1 and
// at a person's skill (0.7), with everything real play has — charges, jumps,
// landings, columns made, trees falling asleep and waking, pickups, their
// effects, deaths and restarts. Measured at the start (the first ten
// simulated minutes), after one simulated hour and, with
// PL_BENCH_LIVE_HOURS=10 in the environment, after ten (2.16 M frames run
// forward untimed first). Each point is ten windows of one simulated minute
// (PL_BENCH_LIVE_WINDOWS sets how many);
// every window is recorded and replayed on a bare Box2D world with the same
// bodies and the same moves (see frame_window.h), and reported as medians
// per frame. The bot's own look at the screen runs between frames, untimed.
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "autoplay/autoplay_bot.h"
#include "core/render/particle_simulator.h"
#include "core/kernel/scene_manager.h"
#include "frame_window.h"
#include "game_bench_support.h"

namespace {

constexpr int framesPerSecond = 60;
constexpr int windowFrames = 60 * framesPerSecond;  // one simulated minute
int windowsPerPoint = 10;  // PL_BENCH_LIVE_WINDOWS sets another (CTest runs 2)
bool anyFault = false;     // a point measured other work: the program fails

struct LiveGame {
    bench_support::GameEngine engine;
    std::unique_ptr<Pillarleap::AutoplayBot> bot;
    long long frames = 0;  // frames played so far
    std::vector<double> firstTenMinutes;  // per-frame medians of the start, for the later points
    double startHeap = 0;                 // after loading Game
    int startColumns = 0;
};

// One game at a time, so that the heap figures are of that game alone.
LiveGame& game(double skill) {
    static double current = -1;
    static LiveGame g;
    if (current != skill) {
        g.bot.reset();  // it holds on to the engine
        g = LiveGame{};
        current = skill;
        bench_support::GameEngineOptions options;
        options.fixedFrameTime = 1.0 / framesPerSecond;
        g.engine = bench_support::makeGameEngine(std::move(options));
        if (!g.engine->scenes().loadNow("Game")) {
            std::fprintf(stderr, "bench: the Game scene did not load\n");
            std::abort();
        }
        Pillarleap::BotSettings settings;
        settings.skill = skill;
        settings.seed = 42;
        g.bot = std::make_unique<Pillarleap::AutoplayBot>(*g.engine, settings);
    }
    return g;
}

void liveFrame(benchmark::State& state, double skill, int hours) {
    LiveGame& g = game(skill);
    core::Engine& engine = *g.engine;
    const auto runForward = std::chrono::steady_clock::now();
    const long long target = static_cast<long long>(hours) * 3600 * framesPerSecond;
    for (; g.frames < target; ++g.frames) {
        g.bot->beforeFrame();
        engine.step(1);
    }
    const double forwardSeconds = bench_support::seconds(std::chrono::steady_clock::now() - runForward);
    malloc_trim(0);
    const double heap = bench_support::heapBytesInUse();
    if (hours == 0) {
        g.startHeap = heap;
        g.startColumns = g.bot->stats().columnsCreated;
    }
    const Pillarleap::RunStats before = g.bot->stats();
    std::vector<double> frame, reference, ratio;
    bench_support::RecordCounts counts{};
    double bodies = 0;
    for (auto _ : state) {
        for (int i = 0; i < windowsPerPoint; ++i) {
            auto w = bench_support::measureWindow(
                engine, windowFrames, [&] { g.bot->beforeFrame(); }, [] { return std::string(); });
            g.frames += windowFrames;
            if (!w.fault.empty()) {
                state.SkipWithError(w.fault.c_str());
                anyFault = true;
                return;
            }
            frame.push_back(w.engineMicros());
            reference.push_back(w.referenceMicros());
            ratio.push_back(w.engineMicros() / w.referenceMicros());
            counts.steps += w.counts.steps;
            counts.creates += w.counts.creates;
            counts.destroys += w.counts.destroys;
            counts.staticMoves += w.counts.staticMoves;
            counts.dynamicMoves += w.counts.dynamicMoves;
            counts.velocities += w.counts.velocities;
            counts.drift += w.counts.drift;
            bodies += w.counts.bodiesPerStep;
        }
        state.SetIterationTime(bench_support::median(frame) * 1e-6);
    }
    const Pillarleap::RunStats& after = g.bot->stats();
    // The game was really played in the windows: the bot jumped and landed.
    if (after.jumps == before.jumps || after.landings == before.landings) {
        state.SkipWithError("no jump or no landing in the measured windows: not live play");
        anyFault = true;
        return;
    }
    if (hours == 0) g.firstTenMinutes = frame;
    state.counters["frame_us"] = bench_support::median(frame);
    state.counters["reference_us"] = bench_support::median(reference);
    state.counters["ratio"] = bench_support::median(ratio);
    if (!g.firstTenMinutes.empty())
        state.counters["vsFirstTenMinutes"] = bench_support::median(frame) / bench_support::median(g.firstTenMinutes);
    const double minutes = windowsPerPoint * windowFrames / (60.0 * framesPerSecond);
    state.counters["jumpsPerMinute"] = (after.jumps - before.jumps) / minutes;
    state.counters["landingsPerMinute"] = (after.landings - before.landings) / minutes;
    state.counters["deathsPerMinute"] = (after.deaths - before.deaths) / minutes;
    state.counters["columnsMadePerMinute"] = (after.columnsCreated - before.columnsCreated) / minutes;
    state.counters["bodiesMadePerMinute"] = static_cast<double>(counts.creates) / minutes;
    state.counters["bodiesRemovedPerMinute"] = static_cast<double>(counts.destroys) / minutes;
    state.counters["bodiesInWorld"] = bodies / windowsPerPoint;
    state.counters["driftCorrections"] = static_cast<double>(counts.drift);
    state.counters["movesPerStep"] =
        static_cast<double>(counts.staticMoves + counts.dynamicMoves) / static_cast<double>(counts.steps ? counts.steps : 1);
    state.counters["particleSystems"] = static_cast<double>(engine.system<core::ParticleSimulator>()->size());
    state.counters["sceneObjects"] = static_cast<double>(engine.scene().objectCount());
    state.counters["heapMiB"] = heap / (1024.0 * 1024.0);
    if (hours > 0 && before.columnsCreated > g.startColumns)
        state.counters["heapGrowthPerColumnMade"] = (heap - g.startHeap) / (before.columnsCreated - g.startColumns);
    state.counters["columnsMadeSoFar"] = after.columnsCreated;
    state.counters["simulatedSeconds"] = engine.time().timeSinceStart();
    state.counters["runForwardSeconds"] = forwardSeconds;
}

}  // namespace

int main(int argc, char** argv) {
    const char* hoursText = std::getenv("PL_BENCH_LIVE_HOURS");
    const int longest = hoursText ? std::atoi(hoursText) : 1;
    if (const char* w = std::getenv("PL_BENCH_LIVE_WINDOWS"); w && std::atoi(w) > 0) windowsPerPoint = std::atoi(w);
    for (double skill : {1.0, 0.7}) {
        for (int hours : {0, 1, 10}) {
            if (hours > longest) continue;
            const std::string name = "BM_LiveFrame/skill:" + std::string(skill == 1.0 ? "1" : "0.7") + "/at:" +
                                     std::to_string(hours) + "h";
            benchmark::RegisterBenchmark(name.c_str(), liveFrame, skill, hours)
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMicrosecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return anyFault ? 1 : 0;
}
