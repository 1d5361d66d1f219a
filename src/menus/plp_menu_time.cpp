#include "menus/plp_menu_time.h"

#include <cmath>

#include "core/kernel/engine.h"

namespace Pillarleap {

void PLPMenuTime::awake() {
    // A scale that is not a number above 0 would freeze the menu again (or worse): 1 stands in.
    engine().time().setTimeScale(std::isfinite(timeScale) && timeScale > 0 ? timeScale : 1.0f);
}

}  // namespace Pillarleap
