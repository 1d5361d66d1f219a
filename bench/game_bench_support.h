// What the game benchmarks share: the game built as the executable builds
// it (the session, with an offscreen output and silent audio), the real "Game" scene grown to a chosen number of columns by
// the controller's own column creation, the game-state checks every frame
// benchmark makes, and the process's memory figures.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include <box2d/box2d.h>
#include <malloc.h>

#include "core/kernel/engine.h"
#include "core/physics/physics_system.h"
#include "core/kernel/scene_manager.h"
#include "kit/test_game.h"
#include "objects/column.h"
#include "objects/player.h"
#include "play/game_controller.h"

// Read-only looks at the game state the benchmarks check (the classes' own test seams).
namespace Pillarleap {
struct GameControllerTestAccess {
    static bool isGameOver(const PLPGameController& c) { return c.isGameOver; }
};
struct PlayerTestAccess {
    static bool isDead(const PLPPlayer& p) { return p.isDead; }
};
}  // namespace Pillarleap

namespace bench_support {

struct GameEngineOptions {
    int width = 540;
    int height = 960;
    bool render = false;
    // 0.02 gives exactly one fixed step per frame, so a frame compares with one bare world step.
    double fixedFrameTime = 0.02;
    std::unique_ptr<core::PrefStore> prefs;
};

// The game's engine, kept alive by the session it belongs to.
using GameEngine = std::shared_ptr<core::Engine>;

inline GameEngine makeGameEngine(GameEngineOptions options = {}) {
    std::shared_ptr<Pillarleap::GameSession> session = testing_support::TestGame::shipped(PL_BENCH_DATA)
                                                           .seed(5489)
                                                           .size(options.width, options.height)
                                                           .fixedFrameTime(options.fixedFrameTime)
                                                           .renderEveryStep(options.render)
                                                           .store(std::move(options.prefs))
                                                           .session();
    return GameEngine(session, &session->engine());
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

// Loads "Game" and lets its controller make `columns` columns at set-up, all
// moving (a chance above 1), pickups included as it places them; then starts
// the run. Afterwards the controller's look-ahead is back to the scene's own,
// so no further column is made while the camera stays within it. The game's
// own death line stays: characterOnColumn() tells whether the character
// still stands.
inline Pillarleap::PLPGameController* loadGame(core::Engine& engine, int columns) {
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
    controller->precreateColumns = lookAhead;
    controller->object().sendMessage("Unpause");
    engine.step(2);
    return controller;
}

// Empty when the character is alive and stands on (is carried by) a column;
// otherwise what is wrong: a frame of a dead or falling character is other work.
inline std::string characterOnColumn(core::Engine& engine) {
    auto* controller = controllerOf(engine);
    if (!controller) return "no game controller";
    if (Pillarleap::GameControllerTestAccess::isGameOver(*controller)) return "the game is over";
    core::SceneObject* player = engine.scene().findWithTag("Player");
    if (!player) return "no character";
    const auto* p = player->getComponent<Pillarleap::PLPPlayer>();
    if (!p || Pillarleap::PlayerTestAccess::isDead(*p)) return "the character is dead";
    if (!player->parent() || !player->parent()->getComponent<Pillarleap::PLPColumn>())
        return "the character is not on a column";
    return {};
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
// Large blocks are mapped on their own, outside the arena's count: both are added.
inline double heapBytesInUse() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd);
}

}  // namespace bench_support
