// AnimationSystem: advances every active, enabled Animation once per frame.
//
// Animation components register themselves when enabled and leave when
// disabled or destroyed, so a frame touches only the animations that play
// rather than walking the scene; joining and leaving take constant time, so
// copying or removing many objects stays linear. An animation whose tree
// sleeps far from the camera is parked off the list and, when the tree wakes,
// advanced by the game time it slept in one step. It runs in the engine's
// late step with the scaled frame time, so animations stand still at time
// scale 0.
#pragma once

#include <cstddef>
#include <vector>

#include "core/kernel/engine.h"

namespace core {

class Animation;

class AnimationSystem : public EngineSystem {
public:
    // Called by Animation on enable / on disable and destruction.
    void add(Animation& animation);
    void remove(Animation& animation);
    // Registered animations, parked ones included.
    std::size_t size() const;
    // Those advanced each frame (parked ones left out).
    std::size_t listedCount() const { return listed_; }

    void lateStep(float dt) override;
    // The animations of a sleeping tree leave the list; when it wakes they
    // come back, advanced by `sleptSeconds` in one step (see
    // core/sleep/tree_sleep.h). One enabled on a sleeping tree joins parked.
    void parkTree(SceneObject& root);
    void unparkTree(SceneObject& root, double sleptSeconds);

private:
    void list(Animation& animation);
    void unlist(Animation& animation);

    // Removal during a step leaves a hole, swept after the step, so that the
    // pass never skips or revisits an entry.
    std::vector<Animation*> animations_;
    std::size_t listed_ = 0;
    std::size_t parked_ = 0;
    bool stepping_ = false;
    bool holes_ = false;
};

}  // namespace core
