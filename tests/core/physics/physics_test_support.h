// Helpers shared by the physics tests: a headless engine with the physics
// installed, a component that records the contacts it is told about, and a
// component that moves its object by setting its position every frame.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/kernel/reflect.h"
#include "core/physics/box_collider_2d.h"
#include "core/physics/circle_collider_2d.h"
#include "core/physics/collision_2d.h"
#include "core/physics/physics_module.h"
#include "core/physics/physics_system.h"
#include "core/physics/rigidbody_2d.h"
#include "core/kernel/component_types.h"
#include "core/kernel/scene.h"
#include "support/test_engine.h"

namespace physics_testing {

// Keeps every collision-begin and trigger-enter its object receives.
class ContactLog : public core::Component {
public:
    static void describe(core::TypeBuilder<ContactLog>& t) { t.name("ContactLog"); }

    std::vector<core::Collision2D> collisions;
    std::vector<core::Collider2D*> triggers;

    void onCollisionEnter(const core::Collision2D& c) override { collisions.push_back(c); }
    void onTriggerEnter(core::Collider2D& other) override { triggers.push_back(&other); }
};

// Moves its object by `velocity` (units per second of game time) in its per-frame step.
class Mover : public core::Component {
public:
    static void describe(core::TypeBuilder<Mover>& t) {
        t.name("Mover");
        t.field("velocity", &Mover::velocity);
    }
    core::Vec2 velocity{};

protected:
    void update() override {
        const float dt = engine().time().deltaTime();
        object().setPosition(object().position() + core::Vec3{velocity.x * dt, velocity.y * dt, 0});
    }
};

// A headless engine with the physics and the components above.
class PhysicsEngine : public testing_support::TestEngine {
public:
    PhysicsEngine() {
        core::installPhysics(engine());
        engine().types().add<ContactLog>();
        engine().types().add<Mover>();
    }
    core::PhysicsSystem& physics() { return *engine().system<core::PhysicsSystem>(); }
    template <class T>
    T& get(std::string_view path) {
        T* c = object(path).getComponent<T>();
        if (!c) throw std::runtime_error("\"" + std::string(path) + "\" has no component of the kind asked for");
        return *c;
    }
    // Runs frames for `seconds` of game time at the fixed frame time.
    void run(double seconds) { step(static_cast<int>(seconds / engine().fixedFrameTime() + 0.5)); }
};

inline std::string str(core::Vec2 v) { return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ")"; }

inline ::testing::AssertionResult near(core::Vec2 expected, core::Vec2 actual, float tolerance) {
    if (std::abs(expected.x - actual.x) <= tolerance && std::abs(expected.y - actual.y) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected " << str(expected) << " within " << tolerance << ", got "
                                         << str(actual);
}

}  // namespace physics_testing
