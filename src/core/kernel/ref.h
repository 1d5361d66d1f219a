// Handles to scene objects and components that can never dangle.
//
// An object stays alive until the end of the frame in which it was destroyed;
// after that every handle to it reads as unset. Handles are cheap to copy and
// safe to keep in component fields across frames and scene loads.
#pragma once

#include <memory>

namespace core {

class SceneObject;

class ObjectRef {
public:
    ObjectRef() = default;
    ObjectRef(std::nullptr_t) {}
    ObjectRef(SceneObject* object);  // NOLINT: implicit, like a pointer
    ObjectRef(SceneObject& object) : ObjectRef(&object) {}

    SceneObject* get() const { return weak_.expired() ? nullptr : raw_; }
    SceneObject* operator->() const { return get(); }
    SceneObject& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }

    // True when the handle was never set (as opposed to set to an object since removed).
    bool empty() const { return raw_ == nullptr; }
    void reset() { *this = ObjectRef(); }

    friend bool operator==(const ObjectRef& a, const ObjectRef& b) { return a.get() == b.get(); }
    friend bool operator==(const ObjectRef& a, const SceneObject* b) { return a.get() == b; }

private:
    std::weak_ptr<SceneObject> weak_;
    SceneObject* raw_ = nullptr;
};

// A handle to one component of a scene object; unset once its object is gone.
template <class T>
class ComponentRef {
public:
    ComponentRef() = default;
    ComponentRef(std::nullptr_t) {}
    ComponentRef(T* component);  // defined in component.h

    T* get() const { return object_ ? component_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    SceneObject* object() const { return object_.get(); }
    void reset() { *this = ComponentRef(); }

private:
    ObjectRef object_;
    T* component_ = nullptr;
};

}  // namespace core
