// Memory per column created: copies of the "MovingColumn" and "Column"
// templates (with their bodies, fixtures and components, after their set-up)
// added to the running "Game" scene, beside empty scene objects. Heap bytes
// come from the C heap's own count (operator new and Box2D's allocations both
// land there), resident bytes from /proc/self/status.
#include <benchmark/benchmark.h>

#include "core/scene/templates.h"
#include "game_bench_support.h"

namespace {

constexpr int copies = 5000;

void perObject(benchmark::State& state, const char* templateName) {
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = bench_support::makeGameEngine();
        auto* controller = bench_support::loadGame(*engine, 21);
        std::shared_ptr<const core::Template> source;
        if (templateName) source = engine->templates().find(templateName);
        if (templateName && !source) {
            state.SkipWithError("template not found");
            return;
        }
        engine->step(1);
        malloc_trim(0);
        const double heapBefore = bench_support::heapBytesInUse();
        const double rssBefore = bench_support::residentBytes();
        state.ResumeTiming();
        // Far beyond the run's columns, spaced as the controller spaces them.
        float x = controller->nextColumnPosition.x + 1000;
        for (int i = 0; i < copies; ++i, x += 5) {
            if (source) {
                core::SceneObject* column = engine->scene().instantiate(*source, {x, -2, 0});
                column->sendMessage("SetMoveRange", core::Value(controller->columnHeightRange));
            } else {
                engine->scene().createObject("Empty").setPosition({x, -2, 0});
            }
        }
        engine->step(1);  // set-ups, and the bodies' first fixed step
        state.PauseTiming();
        const double heap = bench_support::heapBytesInUse() - heapBefore;
        const double rss = bench_support::residentBytes() - rssBefore;
        state.counters["heapBytesPerObject"] = heap / copies;
        state.counters["rssBytesPerObject"] = rss / copies;
        state.counters["sceneObjects"] = static_cast<double>(engine->scene().objectCount());
        state.counters["bodies"] = static_cast<double>(engine->system<core::PhysicsSystem>()->bodyCount());
        engine.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * copies);
}

void BM_MovingColumnCopy(benchmark::State& state) { perObject(state, "MovingColumn"); }
void BM_ColumnCopy(benchmark::State& state) { perObject(state, "Column"); }
void BM_EmptySceneObject(benchmark::State& state) { perObject(state, nullptr); }
BENCHMARK(BM_MovingColumnCopy)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColumnCopy)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmptySceneObject)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
