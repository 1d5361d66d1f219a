// Component: a behaviour attached to a scene object.
//
// The engine calls the hooks at fixed moments: awake once when the object is
// first active (within one scene load all awakes run before any start), start
// once before the first update, update every frame while enabled and active,
// onEnable/onDisable as it becomes (in)active, and the physics notifications.
// A component reaches the engine's services through its object, never through
// globals.
#pragma once

#include <cstdint>
#include <type_traits>

#include "core/kernel/ref.h"
#include "core/kernel/routine.h"
#include "core/kernel/routine_scheduler.h"

namespace core {

class Engine;
class Scene;
class SceneObject;
class TypeInfo;
class Collider2D;
struct Collision2D;

class Component {
public:
    Component() = default;
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    SceneObject& object() const { return *object_; }
    Scene& scene() const;
    Engine& engine() const;
    const TypeInfo& type() const { return *type_; }

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isActiveAndEnabled() const;
    bool hasStarted() const { return started_; }

    template <class T>
    T* getComponent() const;

    // Runs `routine` on this component up to its first wait. Logs an error and
    // does nothing when the object is inactive.
    RoutineId startRoutine(Routine routine);
    void stopRoutine(RoutineId id);
    void stopAllRoutines();

    // Physics notifications, delivered after the step in which they happened.
    virtual void onCollisionEnter(const Collision2D&) {}
    virtual void onTriggerEnter(Collider2D&) {}
    // The application lost (false) or regained (true) the player's attention:
    // window unfocused or minimised, app sent to the background. Delivered
    // between frames, once per change, to enabled components on active objects.
    virtual void onApplicationFocus(bool /*focused*/) {}

protected:
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void start() {}
    // The base version marks the component as having no per-frame step, so
    // the engine stops calling it.
    virtual void update() { wantsUpdate_ = false; }

private:
    friend class SceneObject;
    friend class Scene;

    SceneObject* object_ = nullptr;
    const TypeInfo* type_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enableCalled_ = false;  // onEnable ran without a matching onDisable
    bool wantsUpdate_ = true;
    bool listed_ = false;        // in the scene's per-frame list
};

template <class T>
ComponentRef<T>::ComponentRef(T* component)
    : object_(component ? &static_cast<const Component*>(component)->object() : nullptr), component_(component) {}

}  // namespace core
