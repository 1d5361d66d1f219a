/*
 * Makes an engine able to play clips: it registers the component type, sets a clip loader that
 * keeps a reference to the engine, and adds the system unless one is already there.
 */
#include "core/anim/anim_module.h"

#include <memory>

#include "core/anim/animation.h"
#include "core/anim/animation_clip.h"
#include "core/anim/animation_system.h"
#include "core/kernel/engine.h"
#include "core/kernel/component_types.h"

namespace core {

void installAnimation(Engine& engine) {
    engine.types().add<Animation>();
    engine.assets().setLoader<AnimationClip>(
        [&engine](const std::string& name, std::string& error) { return loadAnimationClip(engine, name, error); });
    if (!engine.system<AnimationSystem>()) engine.addSystem(std::make_unique<AnimationSystem>());
}

}  // namespace core
