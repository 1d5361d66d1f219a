#include "core/anim/animation_system.h"

#include <algorithm>

#include "core/anim/animation.h"

namespace core {

void AnimationSystem::add(Animation& animation) {
    if (std::find(animations_.begin(), animations_.end(), &animation) == animations_.end())
        animations_.push_back(&animation);
}

void AnimationSystem::remove(Animation& animation) {
    auto it = std::find(animations_.begin(), animations_.end(), &animation);
    if (it == animations_.end()) return;
    if (stepping_) *it = nullptr;
    else animations_.erase(it);
}

std::size_t AnimationSystem::size() const {
    return static_cast<std::size_t>(std::count_if(animations_.begin(), animations_.end(), [](Animation* a) { return a; }));
}

void AnimationSystem::lateStep(float dt) {
    stepping_ = true;
    // By index: a pose applied may enable another Animation, which appends.
    for (std::size_t i = 0; i < animations_.size(); ++i) {
        Animation* a = animations_[i];
        if (a && a->isActiveAndEnabled()) a->advance(dt);
    }
    stepping_ = false;
    std::erase(animations_, nullptr);
}

}  // namespace core
