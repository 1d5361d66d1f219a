// The shipped game on a store file, with what the focus tests look at on its
// screens: whether an object is shown, and where on the screen its centre is.
#pragma once

#include <string>

#include "core/ui/ui_system.h"
#include "reliability/stored_game.h"

namespace desktop_testing {

class FocusedGame : public reliability::StoredGame {
public:
    bool shown(const std::string& path) {
        core::SceneObject* o = engine().scene().find(path);
        return o && o->activeInHierarchy();
    }
    core::Vec2 centreOf(const std::string& path) {
        core::SceneObject* o = engine().scene().find(path);
        return o ? ui().screenRectOf(*o).center() : core::Vec2{-1, -1};
    }
};

}  // namespace desktop_testing
