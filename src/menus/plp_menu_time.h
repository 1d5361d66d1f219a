// PLPMenuTime: lets a menu scene run in time. A play scene left from its
// pause panel leaves the time scale at 0 (nothing sets it back when a scene
// is left), and a menu loaded then would stand completely still: no
// animation, no game-time wait, which reads as a hang. At its wake-up this
// component sets the time scale to `timeScale` (1 by default), before the
// scene's first frame. It belongs on menu scenes only; a play scene keeps its
// own pause.
#pragma once

#include "core/kernel/reflect.h"

namespace Pillarleap {

class PLPMenuTime : public core::Component {
public:
    static void describe(core::TypeBuilder<PLPMenuTime>& t) {
        t.name("PLPMenuTime");
        t.field("timeScale", &PLPMenuTime::timeScale);
    }

    float timeScale = 1;

protected:
    void awake() override;
};

}  // namespace Pillarleap
