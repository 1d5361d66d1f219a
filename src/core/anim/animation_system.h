// AnimationSystem: advances every active, enabled Animation once per frame.
//
// Animation components register themselves when enabled and leave when
// disabled or destroyed, so a frame touches only the animations that play
// rather than walking the scene. It runs in the engine's late step with the
// scaled frame time, so animations stand still at time scale 0.
#pragma once

#include <cstddef>
#include <vector>

#include "core/engine/engine.h"

namespace core {

class Animation;

class AnimationSystem : public EngineSystem {
public:
    // Called by Animation on enable / on disable and destruction.
    void add(Animation& animation);
    void remove(Animation& animation);
    std::size_t size() const;

    void lateStep(float dt) override;

private:
    // Removal during a step leaves a hole, swept after the step, so that the
    // pass never skips or revisits an entry.
    std::vector<Animation*> animations_;
    bool stepping_ = false;
};

}  // namespace core
