// One idle frame of the real "Game" scene, headless (physics, components,
// animation; no drawing): the character stands on the first column, every
// column bobs, grown to 21, 200, 1,000, 10,000 and 100,000 columns. Columns
// far from the camera sleep out of the engine's world, so it holds a few
// bodies at every size. The reference is a bare Box2D world doing the same
// work: the engine's bodies, with the engine's moves (the bobbing columns,
// the character carried by its column, the camera), stepped alone, recorded
// and verified window by window (see frame_window.h). Every frame checks
// that the character is alive and on a column. One fixed step per frame
// (0.02 s frames), so a frame compares with one step; and the 21 columns
// again at the game's own 1/60 s frames (0.02 s steps in 5 of 6 frames),
// the figure the peers in bench/peers/ run.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "frame_window.h"
#include "game_bench_support.h"

namespace {

constexpr int windowFrames = 500;
constexpr int windows = 15;
bool anyFault = false;  // a row measured other work: the program fails (CTest runs it)

void gameFrame(benchmark::State& state, int columns, double frameTime) {
    const auto start = std::chrono::steady_clock::now();
    bench_support::GameEngineOptions options;
    options.fixedFrameTime = frameTime;
    auto engine = bench_support::makeGameEngine(std::move(options));
    bench_support::loadGame(*engine, columns);
    const double setup = bench_support::seconds(std::chrono::steady_clock::now() - start);
    engine->step(200);  // warmed, so the first size measured pays no more for cold caches than the others
    std::vector<double> frame, reference, ratio;
    bench_support::RecordCounts counts;
    for (auto _ : state) {
        for (int i = 0; i < windows; ++i) {
            auto w = bench_support::measureWindow(
                *engine, windowFrames, [] {}, [&] { return bench_support::characterOnColumn(*engine); });
            if (!w.fault.empty()) {
                state.SkipWithError(w.fault.c_str());
                anyFault = true;
                return;
            }
            frame.push_back(w.engineMicros());
            reference.push_back(w.referenceMicros());
            ratio.push_back(w.engineMicros() / w.referenceMicros());
            counts = w.counts;
        }
        state.SetIterationTime(bench_support::median(frame) * 1e-6);
    }
    const double steps = static_cast<double>(counts.steps ? counts.steps : 1);
    state.counters["frame_us"] = bench_support::median(frame);
    state.counters["reference_us"] = bench_support::median(reference);
    state.counters["ratio"] = bench_support::median(ratio);
    state.counters["columns"] = bench_support::countColumns(*engine);
    state.counters["bodiesInWorld"] = counts.bodiesPerStep;
    state.counters["staticMovesPerStep"] = static_cast<double>(counts.staticMoves) / steps;
    state.counters["dynamicMovesPerStep"] = static_cast<double>(counts.dynamicMoves) / steps;
    state.counters["objects"] = static_cast<double>(engine->scene().objectCount());
    state.counters["setupSeconds"] = setup;
    state.counters["stepsPerFrame"] = steps / windowFrames;  // of the last window
}

}  // namespace

int main(int argc, char** argv) {
    for (int columns : {21, 200, 1000, 10000, 100000})
        benchmark::RegisterBenchmark(("BM_GameFrame/" + std::to_string(columns)).c_str(), gameFrame, columns, 0.02)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_GameFrame60/21", gameFrame, 21, 1.0 / 60.0)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return anyFault ? 1 : 0;
}
