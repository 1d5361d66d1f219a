// Memory per column created: copies of the "MovingColumn" and "Column"
// templates (with their components, after their set-up) added to the running
// "Game" scene far beyond the run, spaced as the controller spaces them,
// beside empty scene objects. Asleep, they have slept out of the world (no
// body); awake (their sleeping far from the view switched off), each has its
// Box2D body and fixture in the world. The body count of the world is checked for each. Heap bytes come from the C heap's
// own count (operator new and Box2D's allocations both land there), resident
// bytes from /proc/self/status.
#include <cstddef>

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include "core/sleep/offscreen_sleep.h"
#include "core/kernel/templates.h"
#include "game_bench_support.h"

namespace {

constexpr int copies = 5000;

// The blocks Box2D 2.4's block allocator hands out for one column's body:
// the body, its fixture, the fixture's polygon and its broad-phase proxy,
// each rounded up to the allocator's size class, and the proxy's node in
// the broad-phase tree (an array that grows by doubling). A column that
// falls asleep gives these back to Box2D's pool, not to the C heap: the
// heap figures of awake and asleep copies differ by little for that reason.
std::size_t box2dBytesPerColumn() {
    constexpr std::size_t classes[] = {16, 32, 64, 96, 128, 160, 192, 224, 256, 320, 384, 448, 512, 640};
    auto rounded = [&](std::size_t n) {
        for (std::size_t c : classes)
            if (n <= c) return c;
        return n;
    };
    return rounded(sizeof(b2Body)) + rounded(sizeof(b2Fixture)) + rounded(sizeof(b2PolygonShape)) +
           rounded(sizeof(b2FixtureProxy)) + sizeof(b2TreeNode);
}

void perObject(benchmark::State& state, const char* templateName, bool awake) {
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
        const std::size_t bodiesBefore = engine->system<core::PhysicsSystem>()->bodyCount();
        state.ResumeTiming();
        const float y = -2;
        float x = controller->nextColumnPosition.x + 1000;
        for (int i = 0; i < copies; ++i, x += 5) {
            if (source) {
                core::SceneObject* column = engine->scene().instantiate(*source, {x, y, 0});
                if (awake)
                    if (auto* sleeper = column->getComponent<core::SleepOffscreen>()) sleeper->setEnabled(false);
                column->sendMessage("SetMoveRange", core::Value(controller->columnHeightRange));
            } else {
                engine->scene().createObject("Empty").setPosition({x, y, 0});
            }
        }
        engine->step(2);  // set-ups, the bodies' first fixed step, and sleeping out of view
        state.PauseTiming();
        const std::size_t bodies = engine->system<core::PhysicsSystem>()->bodyCount() - bodiesBefore;
        if (source && awake != (bodies >= static_cast<std::size_t>(copies))) {
            state.SkipWithError(awake ? "the copies in view fell asleep" : "the copies far away kept their bodies");
            return;
        }
        const double heap = bench_support::heapBytesInUse() - heapBefore;
        const double rss = bench_support::residentBytes() - rssBefore;
        state.counters["heapBytesPerObject"] = heap / copies;
        state.counters["rssBytesPerObject"] = rss / copies;
        state.counters["sceneObjects"] = static_cast<double>(engine->scene().objectCount());
        state.counters["bodiesAdded"] = static_cast<double>(bodies);
        state.counters["box2dBlockBytesPerColumn"] = static_cast<double>(box2dBytesPerColumn());
        engine.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * copies);
}

BENCHMARK_CAPTURE(perObject, BM_MovingColumnAwake, "MovingColumn", true)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(perObject, BM_MovingColumnAsleep, "MovingColumn", false)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(perObject, BM_ColumnAwake, "Column", true)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(perObject, BM_ColumnAsleep, "Column", false)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(perObject, BM_EmptySceneObject, nullptr, false)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
