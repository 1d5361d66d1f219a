// PLPGlobalMusic: keeps one music object playing across scene loads.
//
// The object marks itself to survive scene loads at its set-up. A scene
// that brings along another copy (a reload, a return to the menu) finds
// more than one music object when that copy wakes up, and the copy removes
// itself, so the music already playing goes on without a gap or a restart.
#pragma once

#include <string>

#include "core/kernel/reflect.h"

namespace Pillarleap {

class PLPGlobalMusic : public core::Component {
public:
    static void describe(core::TypeBuilder<PLPGlobalMusic>& t) {
        t.name("PLPGlobalMusic");
        t.field("musicTag", &PLPGlobalMusic::musicTag);
    }

    // Settings.
    std::string musicTag = "Music";

protected:
    void awake() override;
    void start() override;
};

}  // namespace Pillarleap
