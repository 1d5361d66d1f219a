// One frame of the real "Game" scene, headless (physics, components,
// animation; no drawing), grown to 21, 1,000, 10,000 and 100,000 columns, all
// moving, beside a bare Box2D world holding a copy of every body of the scene
// (taken right after set-up, before columns far from the camera fall asleep
// and leave the engine's world) and stepped alone. Each size is set up once and shared by its two benchmarks,
// which run back to back; the set-up time is reported as its own counter.
#include <cmath>
#include <map>
#include <set>
#include <vector>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include "game_bench_support.h"

namespace {

struct GrownGame {
    int columns = 0;
    std::unique_ptr<core::Engine> engine;
    std::unique_ptr<b2World> everyBody;
    std::set<int> movingBodies;  // places in everyBody's body list of the bobbing columns
    double setupSeconds = 0;
};

// Only one size is kept alive at a time: 100,000 columns take a lot of memory.
GrownGame& grown(int columns) {
    static GrownGame current;
    if (current.columns != columns || !current.engine) {
        current.everyBody.reset();
        current.engine.reset();
        const auto start = std::chrono::steady_clock::now();
        current.engine = bench_support::makeGameEngine();
        bench_support::loadGame(*current.engine, columns, &current.everyBody, &current.movingBodies);
        current.setupSeconds = bench_support::seconds(std::chrono::steady_clock::now() - start);
        current.columns = columns;
    }
    return current;
}

void gameFrame(benchmark::State& state, int columns) {
    GrownGame& game = grown(columns);
    core::Engine& engine = *game.engine;
    // Warmed first, so the first size measured pays no more for cold caches than the others.
    engine.step(200);
    const auto stepsBefore = engine.time().fixedStepCount();
    for (auto _ : state) engine.step(1);
    const auto steps = engine.time().fixedStepCount() - stepsBefore;
    state.counters["columns"] = bench_support::countColumns(engine);
    state.counters["bodies"] = static_cast<double>(game.everyBody->GetBodyCount());
    state.counters["bodiesInWorld"] = static_cast<double>(engine.system<core::PhysicsSystem>()->bodyCount());
    state.counters["objects"] = static_cast<double>(engine.scene().objectCount());
    state.counters["fixedStepsPerFrame"] = static_cast<double>(steps) / static_cast<double>(state.iterations());
    state.counters["setupSeconds"] = game.setupSeconds;
}

// The bare world again, but with the columns that bob in the game moved the
// same way before each step (static bodies placed by hand, as the engine
// places them): what Box2D alone costs for the motion the game has.
void bareWorldMovingStep(benchmark::State& state, int columns) {
    GrownGame& game = grown(columns);
    b2World* world = game.everyBody.get();
    std::vector<b2Body*> movers;
    std::vector<float> xs;
    int index = 0;
    for (b2Body* b = world->GetBodyList(); b; b = b->GetNext(), ++index)
        if (game.movingBodies.count(index)) {
            movers.push_back(b);
            xs.push_back(b->GetPosition().x);
        }
    const float dt = game.engine->time().fixedDeltaTime();
    double t = 0;
    for (auto _ : state) {
        t += dt;
        for (std::size_t i = 0; i < movers.size(); ++i)
            movers[i]->SetTransform({xs[i], -2.0f + 2.0f * static_cast<float>(std::sin(t + static_cast<double>(i)))}, 0);
        world->Step(dt, core::PhysicsSystem::velocityIterations, core::PhysicsSystem::positionIterations);
    }
    state.counters["bodies"] = static_cast<double>(world->GetBodyCount());
    state.counters["movedBodies"] = static_cast<double>(movers.size());
}

void bareWorldStep(benchmark::State& state, int columns) {
    GrownGame& game = grown(columns);
    b2World* world = game.everyBody.get();
    const float dt = game.engine->time().fixedDeltaTime();
    world->Step(dt, core::PhysicsSystem::velocityIterations, core::PhysicsSystem::positionIterations);
    for (auto _ : state)
        world->Step(dt, core::PhysicsSystem::velocityIterations, core::PhysicsSystem::positionIterations);
    state.counters["bodies"] = static_cast<double>(world->GetBodyCount());
    state.counters["fixedStepsPerFrame"] = 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Iterations fixed per size: a game frame costs the same at every size,
    // while the bare worlds grow with it and take long to step.
    struct Counts {
        int frame, bare, bobbing;
    };
    const std::map<int, Counts> iterations{
        {21, {5000, 9000, 3000}}, {1000, {5000, 3000, 1000}}, {10000, {5000, 300, 100}}, {100000, {5000, 30, 10}}};
    for (const auto& [columns, count] : iterations) {
        benchmark::RegisterBenchmark(("BM_GameFrame/" + std::to_string(columns)).c_str(), gameFrame, columns)
            ->Iterations(count.frame)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("BM_BareWorldStep/" + std::to_string(columns)).c_str(), bareWorldStep, columns)
            ->Iterations(count.bare)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("BM_BareWorldMovingStep/" + std::to_string(columns)).c_str(),
                                     bareWorldMovingStep, columns)
            ->Iterations(count.bobbing)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
