// A 5-second stall: one engine.frame(5.0) of the running "Game" scene,
// beside a frame of exactly the frame-time clamp (1/3 s). Reports how many
// fixed steps the stalled frame ran and how far game time advanced, against
// the clamp and the steps the clamp allows.
#include <cmath>

#include <benchmark/benchmark.h>

#include "game_bench_support.h"

namespace {

void stalledFrame(benchmark::State& state, double realSeconds) {
    auto engine = bench_support::makeGameEngine();
    bench_support::loadGame(*engine, 21);
    core::Time& time = engine->time();
    std::uint64_t maxSteps = 0;
    double maxAdvance = 0;
    for (auto _ : state) {
        const auto steps = time.fixedStepCount();
        const double before = time.timeSinceStart();
        engine->frame(realSeconds);
        maxSteps = std::max<std::uint64_t>(maxSteps, time.fixedStepCount() - steps);
        maxAdvance = std::max(maxAdvance, time.timeSinceStart() - before);
    }
    state.counters["realSeconds"] = realSeconds;
    state.counters["maxFixedStepsInFrame"] = static_cast<double>(maxSteps);
    state.counters["maxGameTimeAdvance"] = maxAdvance;
    state.counters["clampSeconds"] = time.maximumDeltaTime();
    state.counters["stepsClampAllows"] = std::ceil(time.maximumDeltaTime() / time.fixedDeltaTime());
    state.counters["timeScale"] = time.timeScale();
}

void BM_StallFrame5s(benchmark::State& state) { stalledFrame(state, 5.0); }
void BM_ClampFrame(benchmark::State& state) { stalledFrame(state, 1.0 / 3.0); }
BENCHMARK(BM_StallFrame5s)->Iterations(50)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClampFrame)->Iterations(50)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
