// PLPShowByPlatform: keeps its scene object only on the kinds of device it is
// meant for. The desktop build has no host application, so the controls that
// only a host can answer ("More games", which its ad network shows) are
// hidden there rather than left on screen doing nothing. On any other
// platform, the development editor included, the object stays as the scene
// data made it.
#pragma once

#include "core/kernel/reflect.h"

namespace Pillarleap {

class PLPShowByPlatform : public core::Component {
public:
    static void describe(core::TypeBuilder<PLPShowByPlatform>& t) {
        t.name("PLPShowByPlatform");
        t.field("onComputer", &PLPShowByPlatform::onComputer);
        t.field("onMobile", &PLPShowByPlatform::onMobile);
        t.field("onConsole", &PLPShowByPlatform::onConsole);
    }

    // Settings: whether the object is shown on each kind of device.
    bool onComputer = true;
    bool onMobile = true;
    bool onConsole = true;

protected:
    // Deactivates the object on a kind of device whose flag is off, before its first frame is drawn.
    void start() override;
};

}  // namespace Pillarleap
