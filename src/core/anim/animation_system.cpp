/*
 * Keeps a dense array of Animation pointers in which each listed entry stores its own index in
 * slot_, so removal needs no search. A registered animation is either listed or parked, and slot_
 * counts only while it is listed. Outside a step, removal moves the last entry into the gap;
 * during lateStep it leaves a null, which the closing sweep compacts.
 */
#include "core/anim/animation_system.h"

#include "core/anim/animation.h"
#include "core/kernel/scene_object.h"

namespace core {

void AnimationSystem::list(Animation& animation) {
    animation.slot_ = animations_.size();
    animations_.push_back(&animation);
    ++listed_;
}

void AnimationSystem::unlist(Animation& animation) {
    const std::size_t i = animation.slot_;
    --listed_;
    if (stepping_) {
        animations_[i] = nullptr;
        holes_ = true;
        return;
    }
    // Order does not matter between animations: the last entry takes the hole.
    Animation* last = animations_.back();
    // With [A, B, C], removing A gives [C, B]; removing C just rewrites its own entry before the
    // pop.
    animations_[i] = last;
    last->slot_ = i;
    animations_.pop_back();
}

void AnimationSystem::add(Animation& animation) {
    // A second listing would leave an entry that slot_ no longer points to.
    if (animation.system_ == this) return;
    animation.system_ = this;
    if (animation.object().sleeping()) {
        animation.parked_ = true;
        ++parked_;
        return;
    }
    list(animation);
}

void AnimationSystem::remove(Animation& animation) {
    if (animation.system_ != this) return;
    animation.system_ = nullptr;
    if (animation.parked_) {
        animation.parked_ = false;
        --parked_;
        return;
    }
    unlist(animation);
}

std::size_t AnimationSystem::size() const { return listed_ + parked_; }

void AnimationSystem::lateStep(float dt) {
    stepping_ = true;
    // By index: a pose applied may enable another Animation, which appends.
    for (std::size_t i = 0; i < animations_.size(); ++i) {
        Animation* a = animations_[i];
        if (a && a->isActiveAndEnabled()) a->advance(dt);
    }
    stepping_ = false;
    if (!holes_) return;
    holes_ = false;
    // [A, null, C] becomes [A, C], and C's slot_ drops from 2 to 1.
    std::size_t out = 0;
    for (Animation* a : animations_) {
        if (!a) continue;
        a->slot_ = out;
        animations_[out++] = a;
    }
    animations_.resize(out);
}

void AnimationSystem::parkTree(SceneObject& root) {
    root.forEachInSubtree<Animation>([&](Animation& a) {
        if (a.system_ != this || a.parked_) return;
        unlist(a);
        a.parked_ = true;
        ++parked_;
    });
}

void AnimationSystem::unparkTree(SceneObject& root, double sleptSeconds) {
    root.forEachInSubtree<Animation>([&](Animation& a) {
        if (a.system_ != this || !a.parked_) return;
        // Unparked and listed before advancing, so a removal triggered by the pose finds a valid
        // slot_.
        a.parked_ = false;
        --parked_;
        list(a);
        // The time it would have played while asleep, in one step.
        if (a.isActiveAndEnabled()) a.advance(static_cast<float>(sleptSeconds));
    });
}

}  // namespace core
