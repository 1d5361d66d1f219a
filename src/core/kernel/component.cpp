/*
 * Answers a component's questions and passes its requests on through the object it is attached to,
 * so apart from the destructor these methods need object_ set.
 */
#include "core/kernel/component.h"

#include "core/kernel/engine.h"
#include "core/log/log.h"
#include "core/kernel/type_info.h"
#include "core/kernel/scene_object.h"
#include "core/kernel/scene.h"

namespace core {

Component::~Component() {
    // A component without an object, or whose object is not live, goes without reaching for the
    // engine.
    if (object_ && object_->live()) object_->engine().routines().stopAll(*this);
}

Scene& Component::scene() const { return object_->scene(); }

Engine& Component::engine() const { return object_->engine(); }

bool Component::isActiveAndEnabled() const { return enabled_ && object_->activeInHierarchy() && !object_->destroyed(); }

void Component::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // The scene hears only of real changes, and only for a live object; otherwise just the flag is
    // kept.
    if (object_->live()) object_->scene().componentEnabled(*this, enabled);
}

RoutineId Component::startRoutine(Routine routine) {
    if (!object_->activeInHierarchy()) {
        engine().log().error("Routine could not be started because the object \"" + object_->name() + "\" is inactive");
        return 0;
    }
    return engine().routines().start(*this, std::move(routine));
}

void Component::stopRoutine(RoutineId id) { engine().routines().stop(id); }

void Component::stopAllRoutines() { engine().routines().stopAll(*this); }

}  // namespace core
