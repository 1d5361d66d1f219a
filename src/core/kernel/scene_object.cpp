/*
 * Implements the scene tree's nodes: their transforms, their place in the tree, their active state
 * and their components. Setters change local values and mark the subtree as moved; world matrices
 * are worked out again when next asked for, from the root down. The active state is pushed the
 * other way, from a changed object to its descendants, running component hooks as it goes. The
 * scene is told of changes it has to follow, such as new tags, names, parents and components on
 * live objects.
 */
#include "core/kernel/scene_object.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "core/kernel/engine.h"
#include "core/log/log.h"
#include "core/kernel/type_info.h"
#include "core/kernel/scene.h"
#include "core/util/invariant.h"

namespace core {

namespace {

// The result applies l first, then p; z is simply added. With p scaling by 2 and moving x by 10,
// an l.tx of 3 gives 2 * 3 + 10 = 16.
Affine compose(const Affine& p, const Affine& l) {
    Affine w;
    w.a = p.a * l.a + p.c * l.b;
    w.b = p.b * l.a + p.d * l.b;
    w.c = p.a * l.c + p.c * l.d;
    w.d = p.b * l.c + p.d * l.d;
    w.tx = p.a * l.tx + p.c * l.ty + p.tx;
    w.ty = p.b * l.tx + p.d * l.ty + p.ty;
    w.z = p.z + l.z;
    return w;
}

Vec2 inverseApply(const Affine& m, Vec2 p) {
    const float det = m.a * m.d - m.b * m.c;
    // A zero determinant, such as from a scale of 0, has no inverse; only the translation is
    // undone, which avoids dividing by zero.
    if (det == 0) return {p.x - m.tx, p.y - m.ty};
    const float x = p.x - m.tx, y = p.y - m.ty;
    return {(m.d * x - m.c * y) / det, (-m.b * x + m.a * y) / det};
}

// Under a parent scale of 0 no local scale can restore the world scale, so the world value itself
// is kept rather than an infinity or NaN.
float safeDiv(float a, float b) { return b == 0 ? a : a / b; }

}  // namespace

SceneObject::SceneObject(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)) {}

SceneObject::~SceneObject() = default;

Engine& SceneObject::engine() const { return scene_->engine(); }

void SceneObject::setTag(std::string tag) {
    if (tag == tag_) return;
    // The old tag is kept because the scene is given both the object and the tag it had before.
    std::string old = std::move(tag_);
    tag_ = std::move(tag);
    if (live_) scene_->tagChanged(*this, old);
}

void SceneObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    // An object without a parent counts as having an active one, so its own flag decides.
    refreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

void SceneObject::refreshActive(bool parentActive) {
    const bool now = parentActive && activeSelf_;
    // Stopping here also spares the descendants: their state depends on this one, which did not
    // change.
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    // Objects still being built or already destroyed get the new flag, but no component hooks run
    // for them.
    if (live_ && !destroyed_) {
        if (now) scene_->wake(*this);
        else
            for (std::size_t i = 0; i < components_.size(); ++i) {
                Component& c = *components_[i];
                if (c.enableCalled_) {
                    // Cleared before the call, so a hook that changes the active state again does
                    // not cause a second onDisable.
                    c.enableCalled_ = false;
                    c.onDisable();
                }
                c.stopAllRoutines();
            }
    }
    // Copy: a hook above may have re-parented children.
    const std::vector<SceneObject*> kids = children_;
    // Children moved elsewhere by a hook are skipped. The member is passed rather than `now`,
    // because a hook may have changed this object's state in the meantime.
    for (SceneObject* child : kids)
        if (child->parent_ == this) child->refreshActive(activeInHierarchy_);
}

void SceneObject::destroy() {
    if (destroyed_) return;
    scene_->scheduleDestroy(*this);
}

SceneObject* SceneObject::root() {
    SceneObject* o = this;
    while (o->parent_) o = o->parent_;
    return o;
}

bool SceneObject::isDescendantOf(const SceneObject& other) const {
    // Starts at the parent, so an object is not its own descendant; setParent therefore tests for
    // that case separately.
    for (const SceneObject* p = parent_; p; p = p->parent_)
        if (p == &other) return true;
    return false;
}

void SceneObject::setName(std::string name) {
    name_ = std::move(name);
    scene_->hierarchyChanged();  // a path through this object may lead elsewhere now
}

void SceneObject::removeChild(SceneObject* child) {
    PL_ASSERT(TreeWalk::walks == 0, "a tree does not change shape during a walk over it");
    children_.erase(std::remove(children_.begin(), children_.end(), child), children_.end());
}

void SceneObject::setParent(SceneObject* parent, bool keepWorld) {
    if (parent == parent_) return;
    // A tree changes shape only while awake, so no part of it is left asleep
    // under an awake parent or awake under a sleeping one.
    if (sleeping_) scene_->wakeSleeping(*this);
    if (parent && parent->sleeping_) scene_->wakeSleeping(*parent);
    // A cycle would make the upward walks in root, path and worldTransform endless.
    if (parent == this || (parent && parent->isDescendantOf(*this))) {
        engine().log().error(fmt::format("Cannot make \"{}\" a child of its own descendant \"{}\"", name_, parent->name_));
        return;
    }
    // The world pose is read before the parent changes; afterwards these calls would combine the
    // old local values with the new parent.
    const Vec3 worldPos = position();
    const float worldRot = rotation();
    const Vec3 worldScale = lossyScale();
    if (parent_) parent_->removeChild(this);
    parent_ = parent;
    scene_->hierarchyChanged();
    PL_ASSERT(TreeWalk::walks == 0, "a tree does not change shape during a walk over it");
    if (parent_) parent_->children_.push_back(this);
    if (keepWorld) {
        // Local values are derived from the new parent: a world scale of 6 under a parent scale of
        // 2 becomes 3, and a world rotation of 90 under 30 becomes 60.
        const Vec3 ps = parent_ ? parent_->lossyScale() : Vec3{1, 1, 1};
        localScale_ = {safeDiv(worldScale.x, ps.x), safeDiv(worldScale.y, ps.y), safeDiv(worldScale.z, ps.z)};
        localRotation_ = worldRot - (parent_ ? parent_->rotation() : 0.0f);
        if (parent_) {
            const Vec2 l = inverseApply(parent_->worldTransform(), worldPos.xy());
            localPosition_ = {l.x, l.y, worldPos.z - parent_->worldTransform().z};
        } else {
            localPosition_ = worldPos;
        }
    }
    // Needed without keepWorld too: the local values are then unchanged, but the world transform
    // now hangs on another parent.
    markTransformChanged();
    refreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

SceneObject* SceneObject::find(std::string_view path) const {
    const SceneObject* o = this;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        // Empty parts are skipped, so "A//B" and "A/B/" both lead to the same object as "A/B".
        if (part.empty() || part == ".") continue;
        const SceneObject* next = nullptr;
        // Going above the root gives null and ends the search. Among children with equal names the
        // first one wins.
        if (part == "..") next = o->parent_;
        else
            for (const SceneObject* child : o->children_)
                if (child->name_ == part) {
                    next = child;
                    break;
                }
        if (!next) return nullptr;
        o = next;
    }
    return const_cast<SceneObject*>(o);
}

std::string SceneObject::path() const {
    return parent_ ? parent_->path() + "/" + name_ : name_;
}

void SceneObject::markTransformChanged() {
    markSubtreeMoved();
    // Moved by game code while asleep: woken, so that nothing lags behind,
    // once the new place is known: what waking does (a body made again at
    // the object's pose, a component catching up on the time it slept) reads
    // where the tree now is, not the place it slept at.
    if (sleeping_) scene_->wakeSleeping(*this);
}

void SceneObject::markSubtreeMoved() {
    // Does not stop at objects already marked: their version must still grow, or a mirror
    // comparing versions would miss this move.
    worldDirty_ = true;
    ++transformVersion_;
    for (SceneObject* child : children_) child->markSubtreeMoved();
}

void SceneObject::setLocalPosition(Vec3 p) {
    localPosition_ = p;
    markTransformChanged();
}

void SceneObject::setLocalScale(Vec3 s) {
    localScale_ = s;
    markTransformChanged();
}

void SceneObject::setLocalRotation(float degrees) {
    localRotation_ = degrees;
    markTransformChanged();
}

const Affine& SceneObject::worldTransform() const {
    if (worldDirty_) {
        const float r = localRotation_ * std::numbers::pi_v<float> / 180.0f;
        const float cs = std::cos(r), sn = std::sin(r);
        // The first two values are where the local x axis lands, the next two the y axis. At 90
        // degrees with scale (2, 1) that is about (0, 2) and (-1, 0).
        Affine local{cs * localScale_.x, sn * localScale_.x, -sn * localScale_.y, cs * localScale_.y,
                     localPosition_.x, localPosition_.y, localPosition_.z};
        world_ = parent_ ? compose(parent_->worldTransform(), local) : local;
        worldDirty_ = false;
    }
    return world_;
}

Vec3 SceneObject::position() const {
    const Affine& w = worldTransform();
    return {w.tx, w.ty, w.z};
}

void SceneObject::setPosition(Vec3 world) {
    if (parent_) {
        const Vec2 l = inverseApply(parent_->worldTransform(), world.xy());
        localPosition_ = {l.x, l.y, world.z - parent_->worldTransform().z};
    } else {
        localPosition_ = world;
    }
    markTransformChanged();
}

// Degrees are added up without wrapping, so 350 under a parent at 20 reads 370.
float SceneObject::rotation() const { return parent_ ? parent_->rotation() + localRotation_ : localRotation_; }

void SceneObject::setRotation(float degrees) { setLocalRotation(parent_ ? degrees - parent_->rotation() : degrees); }

Vec3 SceneObject::lossyScale() const {
    if (!parent_) return localScale_;
    const Vec3 p = parent_->lossyScale();
    // Multiplies axis by axis and ignores rotation, so under a rotated, unevenly scaled parent
    // this differs from the stretch in worldTransform.
    return {p.x * localScale_.x, p.y * localScale_.y, p.z * localScale_.z};
}

Vec2 SceneObject::inverseTransformPoint(Vec2 world) const { return inverseApply(worldTransform(), world); }

void SceneObject::setWorldPoseFromMirror(Vec2 position, float degrees, std::uint32_t& mirrorVersion) {
    setPosition({position.x, position.y, this->position().z});
    if (degrees != rotation()) setRotation(degrees);
    // Copied last, since setPosition and setRotation each raise the version; the mirror then does
    // not take its own write for a new move.
    mirrorVersion = transformVersion_;
}

Component& SceneObject::addComponent(const TypeInfo& type) {
    attachComponent(type.create(), type);
    // The reference stays good when the list grows, because the list holds pointers to the
    // components.
    Component& c = *components_.back();
    if (live_) {
        scene_->componentAdded(c);
    }
    return c;
}

void SceneObject::attachComponent(std::unique_ptr<Component> component, const TypeInfo& type) {
    // Owner and type are filled in before the component enters the list, so it is complete by the
    // time componentAdded passes it to the scene.
    component->object_ = this;
    component->type_ = &type;
    components_.push_back(std::move(component));
}

}  // namespace core
