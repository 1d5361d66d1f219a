#include "menus/plp_global_music.h"

#include "core/kernel/scene.h"

namespace Pillarleap {

void PLPGlobalMusic::awake() {
    // Objects destroyed earlier in this frame still count: they are there
    // until the frame ends. Two copies waking in one fresh scene therefore
    // both see two and both go.
    int count = 0;
    scene().forEachObject([&](core::SceneObject& o) {
        if (o.activeInHierarchy() && o.compareTag(musicTag)) ++count;
    });
    if (count >= 2) object().destroy();
}

void PLPGlobalMusic::start() { scene().keepAcrossLoads(object()); }

}  // namespace Pillarleap
