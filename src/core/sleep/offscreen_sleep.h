// Sleeping far from the camera: what keeps a frame's cost independent of how
// much of an endless level has been made.
//
// A root object with a SleepOffscreen component falls asleep, with its whole
// subtree, once its footprint is well outside the main camera's view, and
// wakes before it can come into view again. What sleeping means, and what it
// asks of the rest of the engine, is in tree_sleep.h: asleep, a tree keeps
// every component and answers messages, but takes no part in the frame; on
// waking it catches up on the game time it slept, so a bobbing column is
// where it should be.
// Sleeping trees are filed in a grid of cells, so a frame looks only at the
// cells around the view and at the trees awake, never at the whole level.
//
// The footprint is `size` around `offset` from the object's origin, widened
// by `reach`: how far its parts can wander from where it fell asleep (a
// column bobbing over a height range). A tree holding a dynamic body (a
// character carried by a column) never sleeps; game code that moves or
// re-parents a sleeping tree wakes it first. The ground around every dynamic
// body is kept awake as the view is, wherever that body is: a character put
// back on a column far behind the camera (a continue) must find the column
// in the physics world, not fall through a sleeper.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/kernel/engine.h"
#include "core/math/vec.h"
#include "core/kernel/reflect.h"
#include "core/kernel/component.h"
#include "core/render/bounds.h"

namespace core {

class OffscreenSleepSystem;

class SleepOffscreen : public Component {
public:
    static void describe(TypeBuilder<SleepOffscreen>& t) {
        t.name("SleepOffscreen");
        t.field("size", &SleepOffscreen::size);
        t.field("offset", &SleepOffscreen::offset);
        t.field("reach", &SleepOffscreen::reach);
    }

    ~SleepOffscreen() override;

    // World units.
    Vec2 size{1, 1};
    Vec2 offset{};
    Vec2 reach{};

    bool asleep() const { return asleep_; }
    // The footprint at the object's present position, reach included.
    Bounds footprint() const;

protected:
    void onEnable() override;
    void onDisable() override;

private:
    friend class OffscreenSleepSystem;

    OffscreenSleepSystem* system_ = nullptr;
    bool asleep_ = false;
    bool marked_ = false;     // scratch of a wake pass: already picked
    Bounds filed_{};          // footprint it was filed under when it fell asleep
    double sleptAt_ = 0;      // game time of the last frame it was stepped in
    std::size_t awakeSlot_ = 0;
};

class OffscreenSleepSystem : public EngineSystem {
public:
    // Distance beyond the view's edges within which trees are awake; sleep
    // starts `hysteresis` further out, so a tree at the border does not flap.
    static constexpr float defaultMargin = 3;
    static constexpr float defaultHysteresis = 2;
    static constexpr float cellSize = 16;
    // While the view stays within this of where the last pass saw it, and
    // no sleeper came or went, a frame skips the pass: the wake area is
    // widened by as much, so nothing wakes late; falling asleep a few frames
    // later costs nothing.
    static constexpr float slack = 0.5f;
    static constexpr int passEveryFrames = 30;

    explicit OffscreenSleepSystem(Engine& engine);

    void setMargin(float margin) {
        margin_ = margin;
        passDue_ = true;
    }
    float margin() const { return margin_; }

    std::size_t sleepingCount() const { return sleeping_; }
    std::size_t awakeCount() const { return awake_.size(); }

    // Runs before the fixed steps, with the camera where the last frame left it.
    void beginFrame() override;

    // SleepOffscreen side.
    void add(SleepOffscreen& sleeper);
    void remove(SleepOffscreen& sleeper);

private:
    using CellKey = std::int64_t;
    static CellKey key(int x, int y);
    template <class F>
    void forCells(const Bounds& area, F&& fn);
    // How many cells forCells would visit for `area`.
    static double cellCount(const Bounds& area);

    bool mayFallAsleep(const SleepOffscreen& sleeper) const;
    void fallAsleep(SleepOffscreen& sleeper);
    void wake(SleepOffscreen& sleeper);
    void unfile(SleepOffscreen& sleeper);
    void removeAwake(SleepOffscreen& sleeper);
    // The game time up to the last frame already stepped.
    double steppedTime() const;

    Engine& engine_;
    float margin_ = defaultMargin;
    float hysteresis_ = defaultHysteresis;
    std::vector<SleepOffscreen*> awake_;
    std::unordered_map<CellKey, std::vector<SleepOffscreen*>> cells_;
    std::size_t sleeping_ = 0;
    std::vector<SleepOffscreen*> scratch_;
    Bounds lastView_{};
    std::vector<const SceneObject*> dynamic_;  // scratch: this frame's dynamic bodies
    std::vector<Bounds> anchors_;              // the areas around them, as the last pass saw them
    std::vector<Bounds> lastAnchors_;
    bool passDue_ = true;
    int framesSincePass_ = 0;
};

}  // namespace core
