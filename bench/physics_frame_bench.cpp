// What the engine adds to Box2D: one engine frame (one fixed step) of a scene
// of N static box colliders 5 units apart and one moving body, beside a bare
// Box2D world with the same bodies stepped alone. BM_EngineFrame runs no
// rendering; BM_EngineFrameRendered also draws every column's sprite through
// the offscreen renderer with the camera at one end, so culling keeps the
// drawing cost flat. Compare each with BM_BareWorldStep/N; the "bodies"
// counter is the same on all.
#include <memory>

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include "core/kernel/engine.h"
#include "core/physics/box_collider_2d.h"
#include "core/physics/physics_module.h"
#include "core/physics/physics_system.h"
#include "core/physics/rigidbody_2d.h"
#include "core/modules/standard_modules.h"
#include "core/render/camera.h"
#include "core/render/sprite_renderer.h"
#include "core/kernel/reflect.h"

namespace {

constexpr float spacing = 5.0f;
// The moving body flies over the columns without touching them, so that it
// never sleeps and every step does the same work.
constexpr float flightHeight = 2.0f;
constexpr float flightSpeed = 1.0f;

void BM_EngineFrame(benchmark::State& state) {
    const int columns = static_cast<int>(state.range(0));
    core::EngineConfig config;
    config.logToStderr = false;
    config.fixedFrameTime = 0.02;  // one fixed step per frame
    core::Engine engine(std::move(config));
    core::installPhysics(engine);
    for (int i = 0; i < columns; ++i) {
        auto& column = engine.scene().createObject("Column");
        column.setPosition({spacing * static_cast<float>(i), 0, 0});
        column.addComponent<core::BoxCollider2D>();
    }
    auto& player = engine.scene().createObject("Player");
    player.setPosition({0, flightHeight, 0});
    auto& body = player.addComponent<core::Rigidbody2D>();
    body.setGravityScale(0);
    body.setVelocity({flightSpeed, 0});
    player.addComponent<core::BoxCollider2D>();
    engine.step(2);  // first set-ups and per-frame passes out of the way

    const auto stepsBefore = engine.time().fixedStepCount();
    for (auto _ : state) engine.step(1);
    const auto steps = engine.time().fixedStepCount() - stepsBefore;

    state.counters["bodies"] = static_cast<double>(engine.system<core::PhysicsSystem>()->bodyCount());
    state.counters["fixedStepsPerFrame"] =
        static_cast<double>(steps) / static_cast<double>(state.iterations() ? state.iterations() : 1);
    benchmark::DoNotOptimize(player.position());
}
BENCHMARK(BM_EngineFrame)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_EngineFrameRendered(benchmark::State& state) {
    const int columns = static_cast<int>(state.range(0));
    core::EngineConfig config;
    config.logToStderr = false;
    config.fixedFrameTime = 0.02;
    config.render = true;
    core::Engine engine(std::move(config));
    core::StandardModules modules;
    modules.audioDevice = core::AudioDevice::openNull(engine.log());
    core::installStandardModules(engine, std::move(modules));
    auto& camera = engine.scene().createObject("Main Camera");
    camera.setTag("MainCamera");
    camera.addComponent<core::Camera>();
    for (int i = 0; i < columns; ++i) {
        auto& column = engine.scene().createObject("Column");
        column.setPosition({spacing * static_cast<float>(i), -3, 0});
        column.addComponent<core::BoxCollider2D>();
        column.addComponent<core::SpriteRenderer>();
    }
    auto& player = engine.scene().createObject("Player");
    player.setPosition({0, flightHeight, 0});
    auto& body = player.addComponent<core::Rigidbody2D>();
    body.setGravityScale(0);
    body.setVelocity({flightSpeed, 0});
    player.addComponent<core::BoxCollider2D>();
    player.addComponent<core::SpriteRenderer>();
    engine.step(2);

    for (auto _ : state) engine.step(1);

    state.counters["bodies"] = static_cast<double>(engine.system<core::PhysicsSystem>()->bodyCount());
    benchmark::DoNotOptimize(player.position());
}
BENCHMARK(BM_EngineFrameRendered)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_BareWorldStep(benchmark::State& state) {
    const int columns = static_cast<int>(state.range(0));
    b2World world({0.0f, -9.81f});
    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    b2FixtureDef fixture;
    fixture.shape = &box;
    fixture.density = 1;
    fixture.friction = 0.4f;
    for (int i = 0; i < columns; ++i) {
        b2BodyDef def;
        def.position.Set(spacing * static_cast<float>(i), 0);
        world.CreateBody(&def)->CreateFixture(&fixture);
    }
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.position.Set(0, flightHeight);
    def.gravityScale = 0;
    def.linearVelocity.Set(flightSpeed, 0);
    b2Body* player = world.CreateBody(&def);
    player->CreateFixture(&fixture);
    world.Step(0.02f, core::PhysicsSystem::velocityIterations, core::PhysicsSystem::positionIterations);

    for (auto _ : state)
        world.Step(0.02f, core::PhysicsSystem::velocityIterations, core::PhysicsSystem::positionIterations);

    state.counters["bodies"] = static_cast<double>(world.GetBodyCount());
    state.counters["fixedStepsPerFrame"] = 1;
    benchmark::DoNotOptimize(player->GetPosition());
}
BENCHMARK(BM_BareWorldStep)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
