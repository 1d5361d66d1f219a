/*
 * Each update sets one factor for x and y from the main camera's half height: 6 against a
 * reference of 5 gives 1.2.
 */
#include "core/render/view_scale.h"

#include "core/kernel/scene_object.h"
#include "core/render/camera.h"
#include "core/kernel/reflect.h"

namespace core {

void ViewScale::describe(TypeBuilder<ViewScale>& t) {
    t.name("ViewScale");
    t.field("referenceHalfHeight", &ViewScale::referenceHalfHeight, positive);
}

void ViewScale::update() {
    const Camera* camera = Camera::main(engine());
    if (!camera) return;
    const float k = camera->viewHalfHeight() / referenceHalfHeight;
    const Vec3 s = object().localScale();
    // Written only on a change, so a steady view sets nothing.
    if (s.x != k || s.y != k) object().setLocalScale({k, k, s.z});
}

}  // namespace core
