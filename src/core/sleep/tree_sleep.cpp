/*
 * Takes a whole tree out of the frame and puts it back, flipping the scene's sleeping flag first
 * and then calling each installed system in turn. Waking adds a step between the two: components
 * catch up on the time slept before physics restores the bodies, so these return at the caught-up
 * poses. Both directions do nothing when the flag already has the wanted value.
 */
#include "core/sleep/tree_sleep.h"

#include <exception>
#include <vector>

#include <fmt/format.h>

#include "core/anim/animation_system.h"
#include "core/kernel/engine.h"
#include "core/log/log.h"
#include "core/kernel/scene_object.h"
#include "core/physics/physics_system.h"
#include "core/render/render_system.h"

namespace core {

void putTreeToSleep(Engine& engine, SceneObject& root) {
    if (root.sleeping()) return;
    engine.scene().setTreeSleeping(root, true);
    if (auto* physics = engine.system<PhysicsSystem>()) physics->withdrawTree(root);
    if (auto* animation = engine.system<AnimationSystem>()) animation->parkTree(root);
    if (auto* render = engine.system<RenderSystem>()) render->parkTree(root);
}

void wakeTree(Engine& engine, SceneObject& root, double sleptSeconds) {
    if (!root.sleeping()) return;
    engine.scene().setTreeSleeping(root, false);
    // Collected first: a component catching up may change the tree.
    std::vector<Component*> catchUp;
    root.forEachInSubtree<Component>([&](Component& c) {
        if (SceneObject::componentAs<ResumesAfterSleep>(c)) catchUp.push_back(&c);
    });
    for (Component* c : catchUp) {
        // Checked at each component's turn, since one that caught up earlier may have disabled
        // this one.
        if (!c->hasStarted() || !c->isActiveAndEnabled()) continue;
        // A std::exception is logged here so the remaining components still catch up and the
        // systems below still take the tree back.
        try {
            SceneObject::componentAs<ResumesAfterSleep>(*c)->resumeAfterSleep(sleptSeconds);
        } catch (const std::exception& e) {
            engine.log().error(fmt::format("{}.resumeAfterSleep on \"{}\" failed: {}", c->type().name,
                                           c->object().name(), e.what()));
        }
    }
    if (auto* physics = engine.system<PhysicsSystem>()) physics->restoreTree(root);
    if (auto* animation = engine.system<AnimationSystem>()) animation->unparkTree(root, sleptSeconds);
    if (auto* render = engine.system<RenderSystem>()) render->unparkTree(root);
}

}  // namespace core
