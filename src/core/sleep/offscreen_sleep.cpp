#include "core/sleep/offscreen_sleep.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/kernel/scene_object.h"
#include "core/physics/physics_system.h"
#include "core/physics/rigidbody_2d.h"
#include "core/render/camera.h"
#include "core/sleep/tree_sleep.h"

namespace core {

namespace {

// A footprint spanning more cells than this is too big to file: it stays awake.
constexpr long long maxCellsPerFootprint = 1024;

Bounds widened(const Bounds& b, float by) { return {{b.min.x - by, b.min.y - by}, {b.max.x + by, b.max.y + by}}; }

// The cell column or row a coordinate falls in, clamped while still a double:
// a float converted to an int beyond its range is undefined, and x86-64 and
// arm64 answer differently (arm64 saturates to INT_MAX, where a loop up to the
// last cell then never ends). Places that far out share the edge cells; what
// overlaps what is still decided on the real bounds.
constexpr double cellLimit = 1 << 28;
int cellOf(float v, float cellSize) {
    const double c = std::floor(static_cast<double>(v) / cellSize);
    if (std::isnan(c)) return 0;
    return static_cast<int>(std::clamp(c, -cellLimit, cellLimit));
}

bool finite(const Bounds& b) {
    return std::isfinite(b.min.x) && std::isfinite(b.min.y) && std::isfinite(b.max.x) && std::isfinite(b.max.y);
}

}  // namespace

// ---- SleepOffscreen ---------------------------------------------------------

SleepOffscreen::~SleepOffscreen() {
    if (system_) system_->remove(*this);
}

Bounds SleepOffscreen::footprint() const {
    const Vec2 at = object().position().xy() + offset;
    const Vec2 half{std::abs(size.x) * 0.5f + std::abs(reach.x), std::abs(size.y) * 0.5f + std::abs(reach.y)};
    return {{at.x - half.x, at.y - half.y}, {at.x + half.x, at.y + half.y}};
}

void SleepOffscreen::onEnable() {
    if (auto* s = engine().system<OffscreenSleepSystem>()) s->add(*this);
}

void SleepOffscreen::onDisable() {
    if (system_) system_->remove(*this);
}

// ---- OffscreenSleepSystem ---------------------------------------------------

OffscreenSleepSystem::OffscreenSleepSystem(Engine& engine) : engine_(engine) {
    engine_.scene().setWaker([this](SceneObject& root) {
        passDue_ = true;
        for (const auto& c : root.components())
            if (auto* s = SceneObject::componentAs<SleepOffscreen>(*c); s && s->system_ == this && s->asleep_) wake(*s);
    });
}

OffscreenSleepSystem::CellKey OffscreenSleepSystem::key(int x, int y) {
    return (static_cast<CellKey>(x) << 32) ^ static_cast<CellKey>(static_cast<std::uint32_t>(y));
}

template <class F>
void OffscreenSleepSystem::forCells(const Bounds& area, F&& fn) {
    const int x0 = cellOf(area.min.x, cellSize), x1 = cellOf(area.max.x, cellSize);
    const int y0 = cellOf(area.min.y, cellSize), y1 = cellOf(area.max.y, cellSize);
    for (int x = x0; x <= x1; ++x)
        for (int y = y0; y <= y1; ++y) fn(key(x, y));
}

double OffscreenSleepSystem::cellCount(const Bounds& area) {
    const double across = static_cast<double>(cellOf(area.max.x, cellSize)) - cellOf(area.min.x, cellSize) + 1;
    const double down = static_cast<double>(cellOf(area.max.y, cellSize)) - cellOf(area.min.y, cellSize) + 1;
    return std::max(across, 0.0) * std::max(down, 0.0);
}

double OffscreenSleepSystem::steppedTime() const {
    const Time& t = engine_.time();
    return t.timeSinceStart() - static_cast<double>(t.deltaTime());
}

void OffscreenSleepSystem::add(SleepOffscreen& s) {
    if (s.system_ == this) return;
    s.system_ = this;
    s.asleep_ = false;
    s.awakeSlot_ = awake_.size();
    awake_.push_back(&s);
    passDue_ = true;
    if (s.object().parent())
        engine_.log().warnOnce("sleep-offscreen-not-root:" + s.object().name(),
                               fmt::format("SleepOffscreen on \"{}\" does nothing: only a root object sleeps, "
                                           "with its whole tree",
                                           s.object().name()));
}

void OffscreenSleepSystem::remove(SleepOffscreen& s) {
    if (s.system_ != this) return;
    if (s.asleep_) {
        unfile(s);
        s.asleep_ = false;
        --sleeping_;
        SceneObject& o = s.object();
        // Disabled or deactivated while asleep: the tree goes back to the
        // systems as it would be awake. A tree being removed needs nothing.
        if (o.live() && !o.destroyed()) wakeTree(engine_, o, steppedTime() - s.sleptAt_);
    } else {
        removeAwake(s);
    }
    s.system_ = nullptr;
}

void OffscreenSleepSystem::removeAwake(SleepOffscreen& s) {
    SleepOffscreen* last = awake_.back();
    awake_[s.awakeSlot_] = last;
    last->awakeSlot_ = s.awakeSlot_;
    awake_.pop_back();
}

void OffscreenSleepSystem::unfile(SleepOffscreen& s) {
    forCells(s.filed_, [&](CellKey k) {
        auto it = cells_.find(k);
        if (it == cells_.end()) return;
        std::vector<SleepOffscreen*>& cell = it->second;
        for (std::size_t i = 0; i < cell.size(); ++i)
            if (cell[i] == &s) {
                cell[i] = cell.back();
                cell.pop_back();
                break;
            }
        if (cell.empty()) cells_.erase(it);
    });
}

bool OffscreenSleepSystem::mayFallAsleep(const SleepOffscreen& s) const {
    const SceneObject& root = s.object();
    if (root.parent() || root.destroyed() || !s.isActiveAndEnabled()) return false;
    const Bounds f = s.footprint();
    if (!finite(f)) return false;
    // Measured as forCells will file it, since that is the work the cap bounds.
    if (cellCount(f) > static_cast<double>(maxCellsPerFootprint)) return false;
    // A dynamic body (a character it carries) must keep its physics.
    bool dynamicBody = false;
    root.forEachInSubtree<Rigidbody2D>([&](const Rigidbody2D& rb) {
        if (rb.bodyType() == BodyType::Dynamic) dynamicBody = true;
    });
    return !dynamicBody;
}

void OffscreenSleepSystem::fallAsleep(SleepOffscreen& s) {
    removeAwake(s);
    s.asleep_ = true;
    s.filed_ = s.footprint();
    s.sleptAt_ = steppedTime();
    ++sleeping_;
    forCells(s.filed_, [&](CellKey k) { cells_[k].push_back(&s); });
    putTreeToSleep(engine_, s.object());
}

void OffscreenSleepSystem::wake(SleepOffscreen& s) {
    unfile(s);
    s.asleep_ = false;
    --sleeping_;
    s.awakeSlot_ = awake_.size();
    awake_.push_back(&s);
    wakeTree(engine_, s.object(), steppedTime() - s.sleptAt_);
}

void OffscreenSleepSystem::beginFrame() {
    if (awake_.empty() && sleeping_ == 0) return;
    Camera* camera = Camera::main(engine_);
    if (!camera) return;
    const Bounds view = camera->viewRect();
    if (!finite(view)) return;
    auto near = [](const Bounds& a, const Bounds& b) {
        return std::abs(a.min.x - b.min.x) < slack && std::abs(a.min.y - b.min.y) < slack &&
               std::abs(a.max.x - b.max.x) < slack && std::abs(a.max.y - b.max.y) < slack;
    };
    // A dynamic body keeps a view-sized neighbourhood of its own awake.
    anchors_.clear();
    if (auto* physics = engine_.system<PhysicsSystem>()) {
        physics->dynamicObjects(dynamic_);
        for (const SceneObject* o : dynamic_) {
            const Vec2 at = o->position().xy();
            if (std::isfinite(at.x) && std::isfinite(at.y)) anchors_.push_back(Bounds{at, at});
        }
    }
    bool anchorsStill = anchors_.size() == lastAnchors_.size();
    for (std::size_t i = 0; anchorsStill && i < anchors_.size(); ++i) anchorsStill = near(anchors_[i], lastAnchors_[i]);
    if (near(view, lastView_) && anchorsStill && !passDue_ && ++framesSincePass_ < passEveryFrames) return;
    lastView_ = view;
    lastAnchors_ = anchors_;
    passDue_ = false;
    framesSincePass_ = 0;
    const Bounds wakeArea = widened(view, margin_ + slack);
    const Bounds sleepArea = widened(view, margin_ + slack + hysteresis_);
    auto nearAnchor = [&](const Bounds& footprint, float by) {
        for (const Bounds& a : anchors_)
            if (footprint.overlaps(widened(a, by))) return true;
        return false;
    };

    // Wake first: what comes near is back before anything steps.
    if (sleeping_ > 0) {
        scratch_.clear();
        auto pick = [&](const Bounds& area) {
            auto take = [&](const std::vector<SleepOffscreen*>& cell) {
                for (SleepOffscreen* s : cell)
                    if (!s->marked_ && s->filed_.overlaps(area)) {
                        s->marked_ = true;
                        scratch_.push_back(s);
                    }
            };
            // An area wider than the cells in use (a view zoomed far out)
            // looks at those cells rather than at every cell it covers.
            if (cellCount(area) > static_cast<double>(cells_.size())) {
                for (const auto& [k, cell] : cells_) take(cell);
                return;
            }
            forCells(area, [&](CellKey k) {
                if (auto it = cells_.find(k); it != cells_.end()) take(it->second);
            });
        };
        pick(wakeArea);
        for (const Bounds& a : anchors_)
            if (!a.overlaps(wakeArea)) pick(widened(a, margin_ + slack));
        for (SleepOffscreen* s : scratch_) s->marked_ = false;
        for (std::size_t i = 0; i < scratch_.size(); ++i) {
            SleepOffscreen* s = scratch_[i];
            if (s->system_ == this && s->asleep_) wake(*s);
        }
    }

    // Then those awake that are well away; backwards, since falling asleep
    // moves the last entry into the place it leaves.
    for (std::size_t i = awake_.size(); i-- > 0;) {
        if (i >= awake_.size()) continue;
        SleepOffscreen& s = *awake_[i];
        if (s.footprint().overlaps(sleepArea) || nearAnchor(s.footprint(), margin_ + slack + hysteresis_)) continue;
        if (mayFallAsleep(s)) fallAsleep(s);
    }
}

}  // namespace core
