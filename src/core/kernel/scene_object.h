// SceneObject: a node of the scene tree.
//
// It has a name, a tag, an own active flag (and the one it has in the
// hierarchy), a parent and children, a local transform (position x, y, z,
// scale x, y, z, rotation about z in degrees) and an ordered list of
// components. Objects belong to their engine's Scene; destroy() takes effect
// at the end of the frame, after which every ObjectRef to it reads unset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "core/math/vec.h"
#include "core/kernel/dispatch.h"
#include "core/kernel/message_name.h"
#include "core/kernel/value.h"
#include "core/kernel/component.h"
#include "core/kernel/ref.h"

namespace core {

class Engine;
class Scene;
class TypeInfo;

// A 2D affine transform (x' = a x + c y + tx, y' = b x + d y + ty) with z carried alongside.
struct Affine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0, z = 0;
    Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
};

class SceneObject : public std::enable_shared_from_this<SceneObject> {
public:
    SceneObject(Scene& scene, std::string name);
    ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    Scene& scene() const { return *scene_; }
    Engine& engine() const;

    const std::string& name() const { return name_; }
    void setName(std::string name);
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag);
    bool compareTag(std::string_view tag) const { return tag_ == tag; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);

    // True once destroy() was called; the object is removed at the end of the frame.
    bool destroyed() const { return destroyed_; }
    // Asleep far from the camera (see core/sleep/tree_sleep.h): every
    // component is kept and answers messages, but the tree takes no part in
    // the frame's steps, physics, animation or drawing until it wakes.
    bool sleeping() const { return sleeping_; }
    void destroy();

    SceneObject* parent() const { return parent_; }
    const std::vector<SceneObject*>& children() const { return children_; }
    // Calls fn(object) for this object and every descendant, parents before
    // their children. The tree must not change shape meanwhile.
    template <class F>
    void forEachInTree(F&& fn) {
        walkTree(*this, fn);
    }
    template <class F>
    void forEachInTree(F&& fn) const {
        walkTree(*this, fn);
    }
    // Re-parents this object (nullptr: to the root). With `keepWorld` the
    // world position, rotation and scale stay as they were.
    void setParent(SceneObject* parent, bool keepWorld = true);
    SceneObject* root();
    // Finds a descendant by a path of child names ("Base/FillAmount"),
    // inactive ones included. An empty path or "." gives this object.
    SceneObject* find(std::string_view path) const;
    // The path of names from the root down to this object ("Canvas/Panel/Button").
    std::string path() const;
    bool isDescendantOf(const SceneObject& other) const;

    // Transform.
    Vec3 localPosition() const { return localPosition_; }
    void setLocalPosition(Vec3 p);
    Vec3 localScale() const { return localScale_; }
    void setLocalScale(Vec3 s);
    float localRotation() const { return localRotation_; }
    void setLocalRotation(float degrees);
    Vec3 position() const;
    void setPosition(Vec3 world);
    float rotation() const;
    void setRotation(float degrees);
    Vec3 lossyScale() const;
    const Affine& worldTransform() const;
    Vec2 transformPoint(Vec2 local) const { return worldTransform().apply(local); }
    Vec2 inverseTransformPoint(Vec2 world) const;
    // Grows by one whenever the world transform of this object changes, for
    // systems that mirror it (physics bodies, culling).
    std::uint32_t transformVersion() const { return transformVersion_; }
    // Sets the world pose without bumping the version seen by a mirror that
    // wrote it (the physics writing back a body's pose).
    void setWorldPoseFromMirror(Vec2 position, float degrees, std::uint32_t& mirrorVersion);

    // Components.
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    // What dynamic_cast<T*>(&c) gives, with the answer for c's own class remembered per
    // T: a lookup is then a read of the class's type_info and a short scan,
    // not a walk of the class hierarchy (and, for a class another library
    // also holds, a compare of names). A component is always a whole object
    // of its class, so the answer, and where in it the T part lies, depend
    // on nothing else.
    template <class T>
    static T* componentAs(Component& c) {
        static constexpr std::ptrdiff_t notT = PTRDIFF_MIN;
        struct Known {
            const std::type_info* type;
            std::ptrdiff_t offset;  // of the T part from the Component part; notT
        };
        // A plain array, never freed: lookups made while a thread or the
        // process ends (a static owner's destructor asking for a component)
        // must still find it. Classes beyond its size are cast each time.
        static thread_local Known known[16];
        static thread_local std::size_t knownCount = 0;
        const std::type_info* type = &typeid(c);
        for (std::size_t i = 0; i < knownCount; ++i) {
            const Known& k = known[i];
            if (k.type != type) continue;
            if (k.offset == notT) return nullptr;
            // Down the one path to the Component base; a T that is not a
            // component itself (an interface) lies where the cast found it.
            if constexpr (requires { static_cast<T*>(std::declval<Component*>()); }) return static_cast<T*>(&c);
            else return reinterpret_cast<T*>(reinterpret_cast<char*>(&c) + k.offset);
        }
        T* t = dynamic_cast<T*>(&c);
        if (knownCount < std::size(known))
            known[knownCount++] = {type, t ? reinterpret_cast<const char*>(t) - reinterpret_cast<const char*>(&c) : notT};
        return t;
    }

    // The first component that is a T (its class or one derived from it).
    template <class T>
    T* getComponent() const {
        for (const auto& c : components_)
            if (auto* t = componentAs<T>(*c)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (auto* t = componentAs<T>(*c)) out.push_back(t);
        return out;
    }
    // Calls fn(T&) for every component that is a T, in component order.
    template <class T, class F>
    void forEachComponent(F&& fn) const {
        for (const auto& c : components_)
            if (auto* t = componentAs<T>(*c)) fn(*t);
    }
    // Calls fn(T&) for every component that is a T on this object and its
    // descendants: objects in forEachInTree's order, each one's components in
    // their order. Neither the tree nor any visited object's component list
    // may change meanwhile.
    template <class T, class F>
    void forEachInSubtree(F&& fn) {
        walkTree(*this, [&](SceneObject& o) { o.forEachComponent<T>(fn); });
    }
    template <class T, class F>
    void forEachInSubtree(F&& fn) const {
        walkTree(*this, [&](const SceneObject& o) { o.forEachComponent<const T>(fn); });
    }
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (auto* t = getComponent<T>()) return t;
        for (auto* child : children_)
            if (auto* t = child->getComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    // Defined in core/kernel/reflect.h, which every component header includes for its describe.
    template <class T>
    T& addComponent();
    // Adds a component of a reflected type; it wakes at once when the object is live and active.
    Component& addComponent(const TypeInfo& type);

    // Calls operation `message` on every component of this object that has
    // one, in component order (see deliverMessage in core/kernel/dispatch.h).
    // With RequireReceiver, finding none logs one error. Returns whether any
    // component answered. An inactive object has no receivers.
    bool sendMessage(const MessageName& message, const Value& arg = {}, SendMode mode = SendMode::RequireReceiver) {
        return deliverMessage(*this, message, arg, mode);
    }

    // True once the object is part of its scene (not merely being built by a loader).
    bool live() const { return live_; }

private:
    friend class Scene;
    friend class SceneLoader;

    template <class O, class F>
    static void walkTree(O& root, F&& fn) {
        [[maybe_unused]] const TreeWalk walking;
        std::vector<O*> stack{&root};
        while (!stack.empty()) {
            O* o = stack.back();
            stack.pop_back();
            fn(*o);
            for (SceneObject* child : o->children_) stack.push_back(child);
        }
    }
    // Counts the tree walks under way on this thread where invariants are
    // checked, so that a change of a tree's shape (a child added, moved or
    // removed) during one is caught; elsewhere it costs nothing.
    struct TreeWalk {
#ifdef PL_CHECK_INVARIANTS
        TreeWalk() { ++walks; }
        ~TreeWalk() { --walks; }
#else
        TreeWalk() = default;
#endif
        TreeWalk(const TreeWalk&) = delete;
        TreeWalk& operator=(const TreeWalk&) = delete;
        static inline thread_local int walks = 0;
    };

    void attachComponent(std::unique_ptr<Component> component, const TypeInfo& type);
    void markTransformChanged();
    void markSubtreeMoved();  // its world transform and those below it are to be worked out again
    void refreshActive(bool parentActive);
    void removeChild(SceneObject* child);
    void setTransformFromWorld(const Affine& parentWorld, Vec2 worldPos, float worldRot, Vec2 worldScale);

    Scene* scene_;
    std::string name_;
    std::string tag_ = "Untagged";
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyed_ = false;
    bool live_ = false;
    bool survivesLoad_ = false;
    bool sleeping_ = false;
    bool leaving_ = false;  // destroyed, being taken out of the scene now
    SceneObject* parent_ = nullptr;
    std::vector<SceneObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;
    // Owns the children of an object being built until the scene takes them.
    std::vector<std::shared_ptr<SceneObject>> stagedChildren_;

    Vec3 localPosition_{};
    Vec3 localScale_{1, 1, 1};
    float localRotation_ = 0;
    mutable Affine world_{};
    mutable bool worldDirty_ = true;
    std::uint32_t transformVersion_ = 1;
};

}  // namespace core
