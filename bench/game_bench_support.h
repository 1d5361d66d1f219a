// What the game benchmarks share: an engine built the way the executable
// builds it (standard modules, offscreen output, silent audio, every game
// component), the real "Game" scene grown to a chosen number of columns by
// the controller's own column creation, a bare Box2D copy of its world, and
// the process's memory figures.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include <box2d/box2d.h>
#include <malloc.h>

#include "core/audio/audio_device.h"
#include "core/engine/engine.h"
#include "core/engine/standard_modules.h"
#include "core/physics/physics_system.h"
#include "objects/column.h"
#include "play/game_components.h"
#include "play/game_controller.h"

namespace bench_support {

struct GameEngineOptions {
    int width = 540;
    int height = 960;
    bool render = false;
    // 0.02 gives exactly one fixed step per frame, so a frame compares with one bare world step.
    double fixedFrameTime = 0.02;
    std::unique_ptr<core::PrefStore> prefs;
};

inline std::unique_ptr<core::Engine> makeGameEngine(GameEngineOptions options = {}) {
    core::EngineConfig config;
    config.dataRoot = PL_BENCH_DATA;
    config.logToStderr = false;
    config.fixedFrameTime = options.fixedFrameTime;
    config.render = options.render;
    config.prefs = std::move(options.prefs);
    auto engine = std::make_unique<core::Engine>(std::move(config));
    for (const auto& e : engine->scenes().loadProject()) std::fprintf(stderr, "bench: %s\n", e.c_str());
    core::StandardModules modules;
    modules.offscreenWidth = options.width;
    modules.offscreenHeight = options.height;
    modules.audioDevice = core::AudioDevice::openNull(engine->log());
    core::installStandardModules(*engine, std::move(modules));
    Pillarleap::registerGameComponents(engine->types());
    return engine;
}

inline Pillarleap::PLPGameController* controllerOf(core::Engine& engine) {
    core::SceneObject* o = engine.scene().findWithTag("GameController");
    return o ? o->getComponent<Pillarleap::PLPGameController>() : nullptr;
}

inline int countColumns(core::Engine& engine) {
    int n = 0;
    engine.scene().forEachObject([&](core::SceneObject& o) {
        if (o.getComponent<Pillarleap::PLPColumn>()) ++n;
    });
    return n;
}

// A world of its own with a copy of every body and fixture of `source`, in
// the same poses, velocities and states.
inline std::unique_ptr<b2World> copyWorld(const b2World& source) {
    auto world = std::make_unique<b2World>(source.GetGravity());
    for (const b2Body* b = source.GetBodyList(); b; b = b->GetNext()) {
        b2BodyDef def;
        def.type = b->GetType();
        def.position = b->GetPosition();
        def.angle = b->GetAngle();
        def.linearVelocity = b->GetLinearVelocity();
        def.angularVelocity = b->GetAngularVelocity();
        def.linearDamping = b->GetLinearDamping();
        def.angularDamping = b->GetAngularDamping();
        def.allowSleep = b->IsSleepingAllowed();
        def.awake = b->IsAwake();
        def.fixedRotation = b->IsFixedRotation();
        def.bullet = b->IsBullet();
        def.enabled = b->IsEnabled();
        def.gravityScale = b->GetGravityScale();
        b2Body* copy = world->CreateBody(&def);
        for (const b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
            b2FixtureDef fd;
            fd.shape = f->GetShape();
            fd.friction = f->GetFriction();
            fd.restitution = f->GetRestitution();
            fd.density = f->GetDensity();
            fd.isSensor = f->IsSensor();
            fd.filter = f->GetFilterData();
            copy->CreateFixture(&fd);
        }
        if (def.type == b2_dynamicBody) {
            b2MassData mass;
            b->GetMassData(&mass);
            copy->SetMassData(&mass);
        }
    }
    return world;
}

// Loads "Game" and lets its controller make `columns` columns at set-up, all
// moving (a chance above 1), pickups included as it places them; then starts
// the run. Afterwards the controller's look-ahead is back to the scene's own,
// so no further column is made while the camera stays within it. With
// `everyBody`, it receives a copy of the physics world as it stands right
// after set-up, every column in it, before any tree falls asleep far from
// the camera: the bare reference a frame is measured against.
// `movingBodies` receives the places, in that copy's body list, of the
// columns that bob.
inline Pillarleap::PLPGameController* loadGame(core::Engine& engine, int columns,
                                               std::unique_ptr<b2World>* everyBody = nullptr,
                                               std::set<int>* movingBodies = nullptr) {
    if (!engine.scenes().loadNow("Game")) {
        std::fprintf(stderr, "bench: the Game scene did not load\n");
        std::abort();
    }
    auto* controller = controllerOf(engine);
    if (!controller) {
        std::fprintf(stderr, "bench: no PLPGameController in the Game scene\n");
        std::abort();
    }
    const int lookAhead = controller->precreateColumns;
    controller->movingColumnChance = 2;
    controller->precreateColumns = columns - 1;  // set-up makes one, then this many
    engine.step(1);
    if (everyBody) *everyBody = copyWorld(engine.system<core::PhysicsSystem>()->world());
    if (movingBodies) {
        int index = 0;
        for (b2Body* b = engine.system<core::PhysicsSystem>()->world().GetBodyList(); b;
             b = b->GetNext(), ++index) {
            const auto* record = reinterpret_cast<const core::PhysicsBody*>(b->GetUserData().pointer);
            const auto* column = record && record->object ? record->object->getComponent<Pillarleap::PLPColumn>() : nullptr;
            if (column && column->movingColumn) movingBodies->insert(index);
        }
    }
    controller->precreateColumns = lookAhead;
    controller->object().sendMessage("Unpause");
    engine.step(2);
    return controller;
}

inline double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// A "VmRSS"-style line of /proc/self/status, in bytes.
inline double statusBytes(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':')
            return std::stod(line.substr(n + 1)) * 1024.0;
    return 0;
}
inline double residentBytes() { return statusBytes("VmRSS"); }
inline double peakResidentBytes() { return statusBytes("VmHWM"); }
// Bytes the C heap has handed out and not taken back (operator new and Box2D's b2Alloc both end here).
inline double heapBytesInUse() { return static_cast<double>(mallinfo2().uordblks); }

}  // namespace bench_support
