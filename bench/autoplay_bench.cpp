// Headless autoplay speed: the bot plays the real "Game" scene at the
// executable's fixed frame time (1/60 s), pinned to one core, for one
// simulated hour; reported as simulated seconds per wall second (real time is
// 1). The resident memory is sampled along the way to show it stays bounded.
#include <chrono>
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>
#include <sched.h>

#include "autoplay/autoplay_bot.h"
#include "core/kernel/scene_manager.h"
#include "game_bench_support.h"

namespace {

void pinToOneCore() {
    const int cpu = sched_getcpu();
    cpu_set_t set;
    CPU_ZERO(&set);
    // sched_getcpu returns -1 on failure; core 0 is used then.
    CPU_SET(cpu >= 0 ? cpu : 0, &set);
    // Process id 0 means the calling thread. Threads it starts later inherit the mask, which is
    // why the benchmark pins before it builds the engine.
    sched_setaffinity(0, sizeof set, &set);
}

void BM_AutoplayHour(benchmark::State& state) {
    pinToOneCore();
    constexpr double simulatedHour = 3600;
    for (auto _ : state) {
        bench_support::GameEngineOptions options;
        options.fixedFrameTime = 1.0 / 60.0;
        auto engine = bench_support::makeGameEngine(std::move(options));
        // Loaded before the clock starts, so building the engine and loading the scene are not
        // part of the measured time.
        if (!engine->scenes().loadNow("Game")) {
            state.SkipWithError("the Game scene did not load");
            return;
        }
        Pillarleap::AutoplayBot bot(*engine);
        const double rssStart = bench_support::residentBytes();
        // 3600 s at 60 frames a second is 216000 steps.
        const int frames = static_cast<int>(simulatedHour * 60);
        double nextSample = 600;
        const auto wallStart = std::chrono::steady_clock::now();
        for (int i = 0; i < frames; ++i) {
            bot.beforeFrame();
            engine->step(1);
            // Worked out from the index rather than summed, so rounding does not build up: i =
            // 35999 gives exactly 600 and takes the first sample. The sixth and last falls on the
            // final frame, at 3600.
            const double simulated = static_cast<double>(i + 1) / 60.0;
            if (simulated >= nextSample) {
                state.counters["rssMiB_at_" + std::to_string(static_cast<int>(nextSample)) + "s"] =
                    bench_support::residentBytes() / (1024.0 * 1024.0);
                nextSample += 600;
            }
        }
        const double wall = bench_support::seconds(std::chrono::steady_clock::now() - wallStart);
        // Read from the engine's own clock, so the speed reflects the time the game really
        // advanced.
        const double simulated = engine->time().timeSinceStart();
        // UseManualTime makes this the reported time. An hour simulated in 36 wall seconds gives a
        // speed of 100.
        state.SetIterationTime(wall);
        state.counters["simulatedSeconds"] = simulated;
        state.counters["wallSeconds"] = wall;
        state.counters["simulatedPerWallSecond"] = simulated / wall;
        state.counters["rssMiB_start"] = rssStart / (1024.0 * 1024.0);
        state.counters["rssMiB_end"] = bench_support::residentBytes() / (1024.0 * 1024.0);
        state.counters["peakRssMiB"] = bench_support::peakResidentBytes() / (1024.0 * 1024.0);
        state.counters["restarts"] = bot.stats().restarts;
        state.counters["deaths"] = bot.stats().deaths;
        state.counters["landings"] = bot.stats().landings;
        state.counters["columnsCreated"] = bot.stats().columnsCreated;
        state.counters["bestLevel"] = bot.stats().bestLevel;
        state.counters["columnsAtEnd"] = bench_support::countColumns(*engine);
    }
}
// One fixed iteration keeps the library from choosing a repeat count of its own for an hour-long
// run.
BENCHMARK(BM_AutoplayHour)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
