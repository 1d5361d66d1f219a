// Putting a tree to sleep and waking it: the one place that takes a root
// object and its subtree out of every part of the frame and puts it back.
// What decides when (far from the camera) is OffscreenSleepSystem
// (offscreen_sleep.h); this is what sleeping means.
//
// A sleeping tree keeps every component, its routines and its place in the
// scene, and answers messages; it takes no per-frame step, has no body in the
// physics world, no animation advancing and no renderer looked at. Waking
// puts it back as if it had been awake, caught up on the game time it slept.
//
// The contracts, all that the layers below know of sleep:
//
// - Object and scene. SceneObject::sleeping() is true on every object of a
//   sleeping tree; only Scene::setTreeSleeping, called from here, changes it.
//   Asleep, the tree's components leave the scene's per-frame list at its
//   next pass; waking lists them again. A tree changes shape and moves only
//   while awake: game code that moves, re-parents or adds children to a
//   sleeping object first calls the scene's waker (Scene::setWaker, set by
//   the sleep system) with its root, which wakes it.
// - Systems. Each one this module pauses offers a pair that takes a tree out
//   of its frame work and puts it back: PhysicsSystem::withdrawTree /
//   restoreTree (the bodies leave the Box2D world, and come back at the
//   objects' poses of the moment), AnimationSystem::parkTree / unparkTree
//   (parked animations are advanced by the time slept in one step on
//   waking), RenderSystem::parkTree / unparkTree. A component enabled on a
//   sleeping object joins its system as if withdrawn (no body, parked), so
//   that waking finds it. The calls go physics, animation, rendering, both
//   ways; a system the engine does not have is skipped.
// - Components. A component that follows game time implements
//   ResumesAfterSleep: on waking, once the tree is flagged awake and before
//   any system takes it back, every started, active and enabled one is told
//   how long it slept.
#pragma once

namespace core {

class Engine;
class SceneObject;

class ResumesAfterSleep {
public:
    // The tree woke after `sleptSeconds` of game time without steps: state
    // that follows game time catches up here (a bobbing column goes to its
    // height of the moment).
    virtual void resumeAfterSleep(double sleptSeconds) = 0;

protected:
    ~ResumesAfterSleep() = default;
};

// `root` and its subtree fall asleep; nothing when already asleep.
void putTreeToSleep(Engine& engine, SceneObject& root);
// Wakes a sleeping `root` after `sleptSeconds` of game time; nothing when awake.
void wakeTree(Engine& engine, SceneObject& root, double sleptSeconds);

}  // namespace core
