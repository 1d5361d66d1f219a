// Rigidbody2D: mass regardless of area, and the body's life with its object.
#include <ostream>
#include <string>

#include <box2d/box2d.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/physics/physics_test_support.h"

using physics_testing::PhysicsEngine;

namespace {

// Loads small JSON scenes into a headless engine, steps frames, and then checks the Box2D world
// itself as well as the scene objects. bodyOf joins the two sides: it walks the world's body list
// and compares the scene object kept behind each body's user data, giving null when none matches.
// The mass cases fill one scene template with different colliders, while the other tests follow
// body count and position as objects are switched off, on or destroyed.
b2Body* bodyOf(PhysicsEngine& t, const core::SceneObject& object) {
    for (b2Body* b = t.physics().world().GetBodyList(); b; b = b->GetNext())
        if (reinterpret_cast<core::PhysicsBody*>(b->GetUserData().pointer)->object == &object) return b;
    return nullptr;
}

struct MassCase {
    const char* name;
    const char* components;  // besides the Rigidbody2D
    float mass;
};

void PrintTo(const MassCase& c, std::ostream* os) { *os << c.name; }

class Mass : public ::testing::TestWithParam<MassCase> {};

TEST_P(Mass, IsTheSettingWhateverTheCollidersArea) {
    const MassCase& c = GetParam();
    PhysicsEngine t;
    // The doubled braces are fmt's escape for literal ones; the two bare pairs take the mass and
    // the extra component's JSON.
    t.loadScene(fmt::format(R"({{"objects": [{{"name": "Crate",
        "components": [{{"type": "Rigidbody2D", "mass": {}}}, {}],
        "children": [{{"name": "Part", "position": [1, 0, 0], "components": [{{"type": "BoxCollider2D"}}]}}]}}]}})",
                            c.mass, c.components));
    auto& crate = t.object("Crate");
    b2Body* body = bodyOf(t, crate);
    ASSERT_NE(body, nullptr);
    EXPECT_FLOAT_EQ(body->GetMass(), c.mass);
    // Scaling x and y by 3 makes areas nine times larger, so a 4 by 4 box goes from 16 to 144
    // square units. A mass worked out from density would change with it.
    crate.setLocalScale({3, 3, 1});
    t.step(2);
    EXPECT_FLOAT_EQ(body->GetMass(), c.mass) << "after its colliders grew";
}

INSTANTIATE_TEST_SUITE_P(Physics, Mass,
                         ::testing::Values(MassCase{"UnitBox", R"({"type": "BoxCollider2D"})", 1},
                                           MassCase{"BigBox", R"({"type": "BoxCollider2D", "size": [4, 4]})", 1},
                                           MassCase{"HeavyCircle", R"({"type": "CircleCollider2D", "radius": 2})", 5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Rigidbody2D, AnInactiveObjectsBodyIsSwitchedOffAndResumesOnActivation) {
    PhysicsEngine t;
    t.loadScene(R"({"objects": [
      {"name": "Ground", "components": [{"type": "BoxCollider2D", "size": [10, 1]}]},
      {"name": "Crate", "position": [0, 8, 0], "components": [{"type": "Rigidbody2D"}, {"type": "BoxCollider2D"}]}
    ]})");
    auto& crate = t.object("Crate");
    auto& ground = t.object("Ground");
    t.run(0.5);
    crate.setActive(false);
    const float y = crate.position().y;
    t.run(1.0);
    EXPECT_EQ(crate.position().y, y);
    EXPECT_EQ(t.physics().bodyCount(), 2u) << "switched off, not destroyed";
    ASSERT_NE(bodyOf(t, crate), nullptr);
    EXPECT_FALSE(bodyOf(t, crate)->IsEnabled());

    // The ground goes first, so nothing is left under the crate when it starts falling again.
    ground.setActive(false);
    crate.setActive(true);
    t.run(2.0);
    EXPECT_LT(crate.position().y, -1.0f) << "an inactive ground holds nothing up";

    crate.setPosition({0, 3, 0});
    // Moving the crate does not stand in for stopping it: the speed gained in the long fall is
    // cleared separately.
    crate.getComponent<core::Rigidbody2D>()->setVelocity({0, 0});
    ground.setActive(true);
    t.run(2.0);
    // The ground's top is at 0.5 and a unit box has its centre 0.5 above its base, so it rests at
    // 1.0.
    EXPECT_NEAR(crate.position().y, 1.0f, 0.03f) << "the ground is back";
}

TEST(Rigidbody2D, IsDestroyedWithItsObjectAtTheEndOfTheFrame) {
    PhysicsEngine t;
    t.loadScene(R"({"objects": [
      {"name": "Crate", "components": [{"type": "Rigidbody2D"}, {"type": "BoxCollider2D"}],
       "children": [{"name": "Lid", "components": [{"type": "CircleCollider2D"}]}]},
      {"name": "Rock", "position": [5, 0, 0], "components": [{"type": "BoxCollider2D"}]}
    ]})");
    // Three colliders make two bodies: Lid's circle shares its parent's, and Rock has one without
    // a Rigidbody2D.
    ASSERT_EQ(t.physics().bodyCount(), 2u);
    t.object("Crate").destroy();
    t.object("Rock").destroy();
    t.step();
    EXPECT_EQ(t.physics().bodyCount(), 0u);
}

}  // namespace
