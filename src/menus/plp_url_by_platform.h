// PLPURLByPlatform: opens the address meant for the kind of device the game
// runs on, for a control that a host application answers on a phone and the
// game itself answers elsewhere. The privacy policy is the case: on Android
// the host shows its own (the ad manager's call reaches it), while the
// desktop build, which has no host, opens the page shipped in the game's
// data. An empty address, and any platform outside the three kinds, open
// nothing.
#pragma once

#include <string>

#include "core/kernel/reflect.h"

namespace Pillarleap {

class PLPURLByPlatform : public core::Component {
public:
    static void describe(core::TypeBuilder<PLPURLByPlatform>& t) {
        t.name("PLPURLByPlatform");
        t.field("computerURL", &PLPURLByPlatform::computerURL);
        t.field("mobileURL", &PLPURLByPlatform::mobileURL);
        t.field("consoleURL", &PLPURLByPlatform::consoleURL);
        t.op("LoadURL", &PLPURLByPlatform::LoadURL);
    }

    // Settings: a web address or the path of a page in the game's data (see core::checkAddress).
    std::string computerURL;
    std::string mobileURL;
    std::string consoleURL;

    // Opens this device kind's address through the system; a refusal is logged.
    void LoadURL();
};

}  // namespace Pillarleap
