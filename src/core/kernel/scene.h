// Scene: every live scene object of one engine.
//
// It holds the objects of the loaded scene and those that survive scene
// loads, runs the per-object parts of the frame (set-up, per-frame steps,
// end-of-frame removal), finds objects by tag and name, and copies templates.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/math/vec.h"
#include "core/kernel/type_info.h"
#include "core/kernel/scene_object.h"
#include "core/util/string_hash.h"

namespace core {

class Engine;
class Template;

class Scene {
public:
    explicit Scene(Engine& engine);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    Engine& engine() const { return engine_; }

    // A new live, active, empty object at the root (or under `parent`).
    SceneObject& createObject(std::string name, SceneObject* parent = nullptr);
    // A detached object for a loader to build on; it becomes live with adopt().
    std::shared_ptr<SceneObject> createStaged(std::string name);
    // Makes staged objects (roots with their subtrees, in order) live: registers
    // them, then wakes every component of every active object before returning.
    void adopt(const std::vector<std::shared_ptr<SceneObject>>& roots);

    // Copies a template at a world position; the copy is awake when this returns.
    SceneObject* instantiate(const Template& source, Vec3 position, float rotation = 0, SceneObject* parent = nullptr);

    // The first active object with this tag, or nullptr.
    SceneObject* findWithTag(std::string_view tag) const;
    std::vector<SceneObject*> findAllWithTag(std::string_view tag) const;
    // The first active object with this name; a path "A/B" looks from the roots down.
    SceneObject* find(std::string_view nameOrPath) const;
    // A root object of this name, active or not.
    SceneObject* findRoot(std::string_view name) const;
    std::vector<SceneObject*> roots() const;
    std::size_t objectCount() const { return objects_.size(); }
    // Calls `fn` for every live object (destroyed ones included until the frame ends).
    void forEachObject(const std::function<void(SceneObject&)>& fn) const;

    // Keeps a root object (and its subtree) alive across scene loads.
    void keepAcrossLoads(SceneObject& object);
    bool survivesLoads(const SceneObject& object) const;

    // Frame phases, run by the engine.
    void runStarts();
    void runUpdates();
    void flushDestroyed();
    // Removes every object that does not survive scene loads, at once.
    void clearForLoad();

    // Flags `root` and its subtree asleep or awake (see core/sleep/tree_sleep.h,
    // which alone calls it). Asleep, the tree's components leave the
    // per-frame list at the next pass; awake again, they are listed.
    void setTreeSleeping(SceneObject& root, bool asleep);
    // Who wakes a sleeping tree that game code touches (moves, re-parents or
    // grows): the sleep system, which also keeps its own books.
    using Waker = std::function<void(SceneObject& root)>;
    void setWaker(Waker waker) { waker_ = std::move(waker); }

    // Counts changes to the tree's shape and names (re-parentings, children
    // added to or removed from a live object, renames), so that whoever caches
    // "which ancestor holds what" or what a path leads to knows when to look
    // again.
    std::uint64_t hierarchyEpoch() const { return hierarchyEpoch_; }

    // Called by SceneObject.
    void hierarchyChanged() { ++hierarchyEpoch_; }
    void wake(SceneObject& object);
    void wakeSleeping(SceneObject& object);
    void scheduleDestroy(SceneObject& object);
    void tagChanged(SceneObject& object, const std::string& oldTag);
    void componentAdded(Component& component);
    void componentEnabled(Component& component, bool enabled);

private:
    void registerTree(SceneObject& object);
    void unindexTag(SceneObject& object, const std::string& tag);
    void awakenTree(SceneObject& object);

    Engine& engine_;
    std::vector<std::shared_ptr<SceneObject>> objects_;
    std::unordered_map<std::string, std::vector<SceneObject*>, StringHash, std::equal_to<>> byTag_;
    std::vector<Component*> pendingStart_;
    std::vector<Component*> updatable_;
    std::size_t destroyPending_ = 0;  // objects marked destroyed since the last flush
    Waker waker_;
    std::uint64_t hierarchyEpoch_ = 0;
    bool clearing_ = false;
};

}  // namespace core
