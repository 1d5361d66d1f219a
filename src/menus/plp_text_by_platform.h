// PLPTextByPlatform: the start caption, chosen by the kind of device the
// build runs on (desktop, mobile or console). On any other platform, the
// development editor included, the text keeps what the scene data gave it.
#pragma once

#include <string>

#include "core/kernel/reflect.h"

namespace Pillarleap {

class PLPTextByPlatform : public core::Component {
public:
    static void describe(core::TypeBuilder<PLPTextByPlatform>& t) {
        t.name("PLPTextByPlatform");
        t.field("computerText", &PLPTextByPlatform::computerText);
        t.field("mobileText", &PLPTextByPlatform::mobileText);
        t.field("consoleText", &PLPTextByPlatform::consoleText);
    }

    // Settings.
    std::string computerText = "CLICK TO START";
    std::string mobileText = "TAP TO START";
    std::string consoleText = "PRESS 'A' TO START";

protected:
    void start() override;
};

}  // namespace Pillarleap
