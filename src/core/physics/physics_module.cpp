/*
 * Registers physics with an engine; colliders look the system up later, when they are enabled.
 */
#include "core/physics/physics_module.h"

#include <memory>

#include "core/kernel/engine.h"
#include "core/physics/box_collider_2d.h"
#include "core/physics/circle_collider_2d.h"
#include "core/physics/physics_system.h"
#include "core/physics/rigidbody_2d.h"
#include "core/kernel/component_types.h"

namespace core {

void installPhysics(Engine& engine) {
    // A second call keeps the existing system, and with it the bodies it owns.
    if (!engine.system<PhysicsSystem>()) engine.addSystem(std::make_unique<PhysicsSystem>(engine.log()));
    engine.types().add<Rigidbody2D>();
    engine.types().add<BoxCollider2D>();
    engine.types().add<CircleCollider2D>();
}

}  // namespace core
