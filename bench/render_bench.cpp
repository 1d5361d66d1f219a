// Offscreen drawing at 1080×1920: the render pass (world and user interface)
// of a full "Game" frame, beside the pass of an empty scene with one camera;
// and culling: the same scene grown to 10,000 columns, nearly all beyond the
// camera, must cost what 21 cost. Only RenderSystem::render is timed; the
// frames in between run headless.
#include <benchmark/benchmark.h>

#include "core/render/camera.h"
#include "core/render/render_system.h"
#include "core/kernel/reflect.h"
#include "game_bench_support.h"

namespace {

constexpr int width = 1080;
constexpr int height = 1920;

bench_support::GameEngine offscreenEngine() {
    bench_support::GameEngineOptions options;
    options.width = width;
    options.height = height;
    return bench_support::makeGameEngine(std::move(options));
}

void renderPass(benchmark::State& state, core::Engine& engine) {
    auto* render = engine.system<core::RenderSystem>();
    render->render();
    for (auto _ : state) render->render();
    const auto& stats = render->lastFrame();
    state.counters["renderersConsidered"] = stats.renderersConsidered;
    state.counters["renderersDrawn"] = stats.renderersDrawn;
    // Registered ones include those parked with trees asleep far from the camera.
    state.counters["renderersRegistered"] = static_cast<double>(render->rendererCount());
    state.counters["cameras"] = stats.cameras;
    const auto size = render->device().outputSize();
    state.counters["pixels"] = static_cast<double>(size.width) * size.height;
}

void BM_RenderEmptyFrame(benchmark::State& state) {
    auto engine = offscreenEngine();
    auto& camera = engine->scene().createObject("Main Camera");
    camera.setTag("MainCamera");
    camera.addComponent<core::Camera>();
    engine->step(2);
    renderPass(state, *engine);
}
BENCHMARK(BM_RenderEmptyFrame)->Unit(benchmark::kMicrosecond);

void BM_RenderGameFrame(benchmark::State& state) {
    auto engine = offscreenEngine();
    bench_support::loadGame(*engine, static_cast<int>(state.range(0)));
    engine->step(30);
    renderPass(state, *engine);
    state.counters["columns"] = bench_support::countColumns(*engine);
}
BENCHMARK(BM_RenderGameFrame)->Arg(21)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
