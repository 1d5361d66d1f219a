/*
 * Pairs the raw pointer with a weak one that tells when the object is gone.
 */
#include "core/kernel/ref.h"

#include "core/kernel/scene_object.h"

namespace core {

ObjectRef::ObjectRef(SceneObject* object) : raw_(object) {
    if (object) weak_ = object->weak_from_this();
}

}  // namespace core
