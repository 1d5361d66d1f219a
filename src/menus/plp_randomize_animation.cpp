#include "menus/plp_randomize_animation.h"

#include "core/anim/animation.h"
#include "core/kernel/engine.h"

namespace Pillarleap {

void PLPRandomizeAnimation::start() {
    auto* animation = object().getComponent<core::Animation>();
    const core::AnimationClip* clip = animation ? animation->defaultClip() : nullptr;
    core::AnimationState* state = clip ? animation->state(clip->name()) : nullptr;
    if (!state) return;
    core::Random& random = engine().random();
    state->speed = random.range(randomSpeed.x, randomSpeed.y);
    if (!randomOffset) return;
    state->time = random.range(0.0f, state->length());
    // Show the pose at the new point at once, not one frame late.
    state->enabled = true;
    animation->sample();
    state->enabled = false;
    animation->play();
}

}  // namespace Pillarleap
