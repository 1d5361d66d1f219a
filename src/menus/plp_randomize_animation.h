// PLPRandomizeAnimation: gives its object's clip animation a random speed
// and, with `randomOffset`, a random starting point in its cycle, so that
// many copies of one animated object do not move in step.
#pragma once

#include "core/math/vec.h"
#include "core/kernel/reflect.h"

namespace Pillarleap {

class PLPRandomizeAnimation : public core::Component {
public:
    static void describe(core::TypeBuilder<PLPRandomizeAnimation>& t) {
        t.name("PLPRandomizeAnimation");
        t.field("randomSpeed", &PLPRandomizeAnimation::randomSpeed);
        t.field("randomOffset", &PLPRandomizeAnimation::randomOffset);
    }

    // Settings.
    core::Vec2 randomSpeed{0.5f, 1.0f};  // range of the speed factor, both ends included
    bool randomOffset = true;            // also start the clip at a random point, and play it

protected:
    void start() override;
};

}  // namespace Pillarleap
