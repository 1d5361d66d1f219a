/*
 * Holds the scene's objects in one owning list and moves them through their life: created or
 * adopted, woken, started, updated each frame, removed. Waking calls awake and onEnable and queues
 * a component for runStarts; runUpdates passes over it until it has started. Destroying only marks
 * objects, and flushDestroyed later runs their disable hooks, unlinks them and lets them go. The
 * tag index, start queue and update list hold plain pointers into the owned objects, so they are
 * purged before anything is freed. Hooks can change the scene in mid-pass, so the wake, start and
 * update passes go by index or over a copy.
 */
#include "core/kernel/scene.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/kernel/engine.h"
#include "core/log/log.h"
#include "core/kernel/internal/scene_loader.h"
#include "core/kernel/template.h"
#include "core/util/invariant.h"

namespace core {

namespace {

// Such objects stay out of byTag_; findWithTag scans the whole scene for these two tags instead.
bool untracked(const std::string& tag) { return tag.empty() || tag == "Untagged"; }

// Runs one hook of one component; an escaping exception is logged, not fatal.
template <class F>
void guarded(Engine& engine, Component& c, const char* hook, F&& f) {
    // Catching here lets the caller's loop go on with the next component. Callers set their flags
    // (awoken_, started_) before the call, so a hook that threw is not tried again.
    try {
        f();
    } catch (const std::exception& e) {
        engine.log().error(fmt::format("{}.{} on \"{}\" failed: {}", c.type().name, hook, c.object().name(), e.what()));
    }
}

}  // namespace

Scene::Scene(Engine& engine) : engine_(engine) {}

Scene::~Scene() {
    clearing_ = true;
    for (auto& o : objects_) {
        // The scheduler keeps plain pointers to owners, so routines are stopped before any
        // component is freed.
        for (auto& c : o->components_) engine_.routines().stopAll(*c);
        o->live_ = false;
    }
    objects_.clear();
}

SceneObject& Scene::createObject(std::string name, SceneObject* parent) {
    // A sleeping tree wakes before it grows, so no new part of it is left out.
    if (parent && parent->sleeping_) wakeSleeping(*parent);
    auto object = std::make_shared<SceneObject>(*this, std::move(name));
    SceneObject& o = *object;
    if (parent) {
        PL_ASSERT(SceneObject::TreeWalk::walks == 0, "a tree does not change shape during a walk over it");
        o.parent_ = parent;
        parent->children_.push_back(&o);
        hierarchyChanged();
        // Under an inactive parent the new object is inactive too, and componentAdded then wakes
        // nothing on it.
        o.activeInHierarchy_ = parent->activeInHierarchy_;
    }
    // Moving the shared pointer leaves the object where it is on the heap, so `o` stays valid.
    objects_.push_back(std::move(object));
    o.live_ = true;
    return o;
}

std::shared_ptr<SceneObject> Scene::createStaged(std::string name) {
    // Not listed and not marked live: the returned pointer is the only owner until registerTree
    // adds the object to objects_.
    return std::make_shared<SceneObject>(*this, std::move(name));
}

// Lists a parent before its children, depth first. The object must already be owned by a shared
// pointer, as shared_from_this joins that ownership.
void Scene::registerTree(SceneObject& object) {
    objects_.push_back(object.shared_from_this());
    object.live_ = true;
    if (!untracked(object.tag_)) byTag_[object.tag_].push_back(&object);
    for (SceneObject* child : object.children_) registerTree(*child);
    // Cleared only now: until each child was registered above, this list was what kept it alive,
    // since children_ holds plain pointers.
    object.stagedChildren_.clear();
}

void Scene::adopt(const std::vector<std::shared_ptr<SceneObject>>& roots) {
    // Staged trees keep their children alive through this list until registered.
    for (const auto& root : roots) {
        root->refreshActive(true);
        registerTree(*root);
    }
    // A loop of its own, so that an awake hook in the first tree can already find objects of the
    // last one.
    for (const auto& root : roots) awakenTree(*root);
}

void Scene::awakenTree(SceneObject& object) {
    if (!object.activeInHierarchy_ || object.destroyed_) return;
    wake(object);
    // Taken after the object's own hooks, so children they added are included. It is a copy
    // because a child's hooks may add or move siblings; one that has left this parent by its turn
    // is skipped.
    const std::vector<SceneObject*> kids = object.children_;
    for (SceneObject* child : kids)
        if (child->parent_ == &object) awakenTree(*child);
}

// Can be called repeatedly: awoken_ and enableCalled_ let only outstanding hooks run. The size is
// read anew each round, so a component added by a hook is reached in the same pass.
void Scene::wake(SceneObject& object) {
    for (std::size_t i = 0; i < object.components_.size(); ++i) {
        if (!object.activeInHierarchy_ || object.destroyed_) return;
        Component& c = *object.components_[i];
        if (!c.awoken_) {
            c.awoken_ = true;
            // Listed even if it wants no updates; runUpdates drops such a component on its next
            // pass.
            if (!c.listed_) {
                c.listed_ = true;
                updatable_.push_back(&c);
            }
            guarded(engine_, c, "awake", [&] { c.awake(); });
        }
        // Asked again because awake may have disabled the component or deactivated or destroyed
        // its object.
        if (c.enabled_ && !c.enableCalled_ && object.activeInHierarchy_ && !object.destroyed_) {
            c.enableCalled_ = true;
            guarded(engine_, c, "onEnable", [&] { c.onEnable(); });
            // A component disabled and enabled again before runStarts can be queued twice;
            // started_ keeps start from running twice.
            if (!c.started_) pendingStart_.push_back(&c);
        }
    }
}

void Scene::setTreeSleeping(SceneObject& root, bool asleep) {
    if (root.sleeping_ == asleep) return;
    // Asleep, its components leave the per-frame list at the next pass (runUpdates).
    root.forEachInTree([&](SceneObject& o) {
        o.sleeping_ = asleep;
        if (asleep) return;
        // A tree put to sleep and woken before the next runUpdates never left the list; listed_
        // keeps its components from being entered twice. Those not yet awoken are left to wake().
        for (const auto& c : o.components_)
            if (c->awoken_ && c->wantsUpdate_ && !c->listed_) {
                c->listed_ = true;
                updatable_.push_back(c.get());
            }
    });
}

void Scene::wakeSleeping(SceneObject& object) {
    // The waker gets the root because trees sleep and wake as a whole. With no waker set, the tree
    // stays asleep.
    if (object.sleeping_ && waker_) waker_(*object.root());
}

void Scene::componentAdded(Component& component) {
    if (component.object().activeInHierarchy_) wake(component.object());
}

void Scene::componentEnabled(Component& c, bool enabled) {
    if (!c.object().activeInHierarchy_ || c.object().destroyed_) return;
    if (enabled) {
        // wake() reads enabled_, so the caller must have set that flag first.
        wake(c.object());
    } else if (c.enableCalled_) {
        // Pairs the hooks: onDisable runs only after an onEnable. Clearing the flag first keeps a
        // nested disable from running the hook again.
        c.enableCalled_ = false;
        guarded(engine_, c, "onDisable", [&] { c.onDisable(); });
    }
}

SceneObject* Scene::instantiate(const Template& source, Vec3 position, float rotation, SceneObject* parent) {
    if (parent && parent->sleeping_) wakeSleeping(*parent);
    LoadContext ctx(engine_, source.file());
    auto root = engine_.loader().buildTemplate(source, ctx);
    if (!root) {
        for (const auto& e : ctx.errors()) engine_.log().error(e);
        return nullptr;
    }
    root->localPosition_ = position;
    root->localRotation_ = rotation;
    root->markTransformChanged();
    if (parent) {
        PL_ASSERT(SceneObject::TreeWalk::walks == 0, "a tree does not change shape during a walk over it");
        root->parent_ = parent;
        parent->children_.push_back(root.get());
        hierarchyChanged();
        root->refreshActive(parent->activeInHierarchy_);
        // Set again now that the parent is linked, because the position is given in world space
        // and the local value stored above fits only a root. The rotation stays relative to the
        // parent.
        root->setPosition(position);
    } else {
        root->refreshActive(true);
    }
    registerTree(*root);
    awakenTree(*root);
    return root.get();
}

SceneObject* Scene::findWithTag(std::string_view tag) const {
    auto it = byTag_.find(tag);
    if (it != byTag_.end()) {
        // The index holds objects in the order they got the tag, which after a retag can differ
        // from the scene order that findAllWithTag follows.
        for (SceneObject* o : it->second)
            if (o->activeInHierarchy_ && !o->destroyed_) return o;
        return nullptr;
    }
    // A tracked tag missing from the index has no holder, so the full scan is kept for untracked
    // tags.
    if (!untracked(std::string(tag))) return nullptr;
    for (const auto& o : objects_)
        if (o->activeInHierarchy_ && !o->destroyed_ && o->tag_ == tag) return o.get();
    return nullptr;
}

std::vector<SceneObject*> Scene::findAllWithTag(std::string_view tag) const {
    std::vector<SceneObject*> out;
    for (const auto& o : objects_)
        if (o->activeInHierarchy_ && !o->destroyed_ && o->tag_ == tag) out.push_back(o.get());
    return out;
}

SceneObject* Scene::find(std::string_view nameOrPath) const {
    const auto slash = nameOrPath.find('/');
    // "A/B/C" splits into the root name "A" and the rest "B/C". Each root named "A" is tried until
    // one leads to an active object.
    if (slash != std::string_view::npos) {
        std::string_view rest = nameOrPath.substr(slash + 1);
        const std::string_view first = nameOrPath.substr(0, slash);
        for (const auto& o : objects_) {
            if (o->parent_ || o->destroyed_ || o->name_ != first) continue;
            SceneObject* hit = o->find(rest);
            if (hit && hit->activeInHierarchy_) return hit;
        }
        return nullptr;
    }
    for (const auto& o : objects_)
        if (o->activeInHierarchy_ && !o->destroyed_ && o->name_ == nameOrPath) return o.get();
    return nullptr;
}

SceneObject* Scene::findRoot(std::string_view name) const {
    for (const auto& o : objects_)
        if (!o->parent_ && !o->destroyed_ && o->name_ == name) return o.get();
    return nullptr;
}

std::vector<SceneObject*> Scene::roots() const {
    std::vector<SceneObject*> out;
    for (const auto& o : objects_)
        if (!o->parent_) out.push_back(o.get());
    return out;
}

void Scene::forEachObject(const std::function<void(SceneObject&)>& fn) const {
    // By index with the size read each time, since `fn` may create objects; these are visited too.
    for (std::size_t i = 0; i < objects_.size(); ++i) fn(*objects_[i]);
}

void Scene::keepAcrossLoads(SceneObject& object) {
    SceneObject* root = object.root();
    if (root != &object)
        engine_.log().warning("Only root objects survive scene loads; keeping the root \"" + root->name() + "\" of \"" +
                              object.name() + "\"");
    // The flag sits on the root alone: survivesLoads climbs up to it, and clearForLoad looks only
    // at roots.
    root->survivesLoad_ = true;
}

bool Scene::survivesLoads(const SceneObject& object) const {
    const SceneObject* o = &object;
    while (o->parent_) o = o->parent_;
    return o->survivesLoad_;
}

void Scene::runStarts() {
    // Components woken during this pass (copies made in a set-up) start in it too.
    for (std::size_t i = 0; i < pendingStart_.size(); ++i) {
        Component* c = pendingStart_[i];
        // Passes over duplicates and components switched off since they were queued. wake() queues
        // an unstarted one again when its onEnable next runs.
        if (c->started_ || !c->isActiveAndEnabled()) continue;
        c->started_ = true;
        guarded(engine_, *c, "start", [&] { c->start(); });
    }
    pendingStart_.clear();
}

void Scene::runUpdates() {
    // Fixed up front, so components listed during this pass wait for the next one.
    const std::size_t count = updatable_.size();
    bool drop = false;
    for (std::size_t i = 0; i < count; ++i) {
        Component* c = updatable_[i];
        if (!c->wantsUpdate_ || c->object_->sleeping_) {
            // Erasing here would shift the entries still to be visited, so removal is done once
            // after the loop.
            drop = true;
            continue;
        }
        if (!c->started_ || !c->isActiveAndEnabled()) continue;
        guarded(engine_, *c, "update", [&] { c->update(); });
        drop = drop || !c->wantsUpdate_;
    }
    if (drop)
        std::erase_if(updatable_, [](Component* c) {
            // A sleeping tree's components come back when it wakes (setTreeSleeping).
            if (c->wantsUpdate_ && !c->object_->sleeping_) return false;
            // Must match membership of the list, or setTreeSleeping would not list the component
            // again.
            c->listed_ = false;
            return true;
        });
}

// Only marks the subtree; the objects stay in objects_, and pointers to them stay valid, until
// flushDestroyed.
void Scene::scheduleDestroy(SceneObject& object) {
    object.forEachInTree([&](SceneObject& o) {
        // Each object once, however often its subtree is destroyed.
        if (!o.destroyed_) ++destroyPending_;
        o.destroyed_ = true;
    });
}

void Scene::unindexTag(SceneObject& object, const std::string& tag) {
    if (untracked(tag)) return;
    auto it = byTag_.find(tag);
    if (it == byTag_.end()) return;
    std::erase(it->second, &object);
    if (it->second.empty()) byTag_.erase(it);
}

void Scene::tagChanged(SceneObject& object, const std::string& oldTag) {
    // The object already carries its new tag here, so the old one is passed in to find its index
    // entry.
    unindexTag(object, oldTag);
    if (!untracked(object.tag_)) byTag_[object.tag_].push_back(&object);
}

void Scene::flushDestroyed() {
    if (destroyPending_ == 0) return;
    // Every object marked destroyed is counted once, so the scene holds at
    // most that many; they are found from the end, in scene order: what goes
    // is mostly new (effects, pickups on the latest columns), and a long
    // run's scene holds tens of thousands of sleeping objects that need no
    // look. (One destroyed while still being built is not in the scene.)
    const std::size_t queued = destroyPending_;
    // Reset before the hooks run, so what they destroy is counted for the next flush.
    destroyPending_ = 0;
    std::size_t first = objects_.size();
    std::size_t found = 0;
    // With 10 objects of which 7 and 9 are marked, `first` drops from 10 to 7 and 0 to 6 are never
    // looked at.
    while (found < queued && first > 0)
        if (objects_[--first]->destroyed_) ++found;
    std::vector<SceneObject*> gone;
    gone.reserve(found);
    for (std::size_t i = first; i < objects_.size(); ++i)
        if (objects_[i]->destroyed_) {
            // Marks this batch apart from objects that a hook below destroys, which have
            // destroyed_ set but not leaving_.
            objects_[i]->leaving_ = true;
            gone.push_back(objects_[i].get());
        }
    // Disable hooks first, while every object is still whole.
    for (SceneObject* o : gone) {
        for (auto& c : o->components_) {
            if (c->enableCalled_) {
                c->enableCalled_ = false;
                guarded(engine_, *c, "onDisable", [&] { c->onDisable(); });
            }
            // After the hook, so that a routine started in onDisable is stopped too.
            engine_.routines().stopAll(*c);
        }
    }
    for (SceneObject* o : gone) {
        if (o->parent_ && !o->parent_->destroyed_) {
            o->parent_->removeChild(o);
            hierarchyChanged();
        }
        unindexTag(*o, o->tag_);
        o->live_ = false;
    }
    // Both filters read the component's object, so they have to run before the erase below frees
    // it.
    std::erase_if(pendingStart_, [](Component* c) { return c->object().destroyed(); });
    std::erase_if(updatable_, [](Component* c) { return c->object().destroyed(); });
    // Dropping the last owner frees the object; ObjectRefs to it now read
    // unset. One destroyed by a hook above goes next frame, hooks and all.
    objects_.erase(std::remove_if(objects_.begin() + static_cast<std::ptrdiff_t>(first), objects_.end(),
                                  [](const std::shared_ptr<SceneObject>& o) { return o->leaving_; }),
                   objects_.end());
}

void Scene::clearForLoad() {
    // Testing roots is enough, as scheduleDestroy marks the whole subtree.
    for (const auto& o : objects_)
        if (!o->parent_ && !o->survivesLoad_ && !o->destroyed_) scheduleDestroy(*o);
    flushDestroyed();
}

}  // namespace core
