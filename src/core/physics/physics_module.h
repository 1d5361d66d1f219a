// The physics module's entry point: one call gives an engine its physics.
#pragma once

namespace core {

class Engine;

// Adds the PhysicsSystem (once) and registers Rigidbody2D, BoxCollider2D and
// CircleCollider2D for scene data.
void installPhysics(Engine& engine);

}  // namespace core
