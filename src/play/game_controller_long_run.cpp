// PLPGameController: what keeps an endless run playing like its first hour,
// in memory and in precision (see game_controller.h).
#include "play/game_controller.h"

#include <cmath>

#include "core/render/particle_system.h"
#include "core/kernel/scene.h"
#include "core/ui/canvas.h"
#include "core/ui/ui_world_anchor.h"

namespace Pillarleap {

namespace {

template <class F>
void forTree(core::SceneObject& root, F&& fn) {
    fn(root);
    for (core::SceneObject* child : root.children()) forTree(*child, fn);
}

}  // namespace

void PLPGameController::forgetWhatIsBehind(const core::SceneObject& camera) {
    const float behind = camera.position().x - keepBehindCamera;
    const core::SceneObject* continueFrom = lastLandedObject.get();
    for (auto it = madeObjects_.begin(); it != madeObjects_.end();) {
        core::SceneObject* o = it->get();
        if (o && o->position().x >= behind) break;  // made in order: the rest are further on
        if (o && o == continueFrom) {               // a continue goes back to it
            ++it;
            continue;
        }
        if (o) o->destroy();
        it = madeObjects_.erase(it);
    }
}

void PLPGameController::keepNearTheOrigin(const core::SceneObject& camera) {
    const float x = camera.position().x;
    if (!(x >= recentreFrom)) return;
    const float by = std::floor(x / recentreStep) * recentreStep;
    const core::Vec3 shift{-by, 0, 0};
    for (core::SceneObject* root : scene().roots()) {
        // The ad manager, the music and the controller itself are not of the world.
        if (scene().survivesLoads(*root) || root == &object()) continue;
        if (root->getComponent<core::Canvas>()) {
            // A screen's elements pinned to a world point of their own (the bonus label) go along.
            forTree(*root, [&](core::SceneObject& o) {
                auto* anchor = o.getComponent<core::UIWorldAnchor>();
                if (anchor && !anchor->target.get()) o.setPosition(o.position() + shift);
            });
            continue;
        }
        root->setPosition(root->position() + shift);
        // Live particles are in world positions of their own.
        forTree(*root, [&](core::SceneObject& o) {
            for (const auto& c : o.components())
                if (auto* particles = dynamic_cast<core::ParticleSystem*>(c.get())) particles->moveParticles({-by, 0});
        });
    }
    nextColumnPosition.x -= by;
}

}  // namespace Pillarleap
