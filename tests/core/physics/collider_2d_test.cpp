// Colliders: world scale, which body a collider belongs to, and how that
// follows rescaling, re-parenting and rigidbodies coming and going.
#include <ostream>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/physics/physics_test_support.h"
#include "core/kernel/reflect.h"

using core::Vec2;
using physics_testing::ContactLog;
using physics_testing::near;
using physics_testing::PhysicsEngine;

namespace {

// A fmt pattern: doubled braces come out as single ones, and the lone {} takes the JSON of the
// crate's collider. The ground is 1 high around y = 0, so its top is at 0.5 and a crate of half
// height 0.5 rests with its centre at 1.0.
constexpr const char* crateOnGround = R"({{"objects": [
  {{"name": "Ground", "components": [{{"type": "BoxCollider2D", "size": [10, 1]}}]}},
  {{"name": "Crate", "position": [0, 2, 0],
    "components": [{{"type": "Rigidbody2D"}}, {}, {{"type": "ContactLog"}}]}}
]}})";

struct RescaleCase {
    const char* name;
    const char* crateCollider;
    const char* rescaled;  // the object whose scale changes once the crate rests
    core::Vec3 scale;
    float restY;          // the crate's centre afterwards
    std::size_t begins;   // collision-begins the crate has seen by then
};

// GoogleTest finds this overload by its argument's type and prints the case's name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const RescaleCase& c, std::ostream* os) { *os << c.name; }

class Rescale : public ::testing::TestWithParam<RescaleCase> {};

TEST_P(Rescale, ChangesTheColliderSize) {
    const RescaleCase& c = GetParam();
    PhysicsEngine t;
    t.loadScene(fmt::format(crateOnGround, c.crateCollider));
    t.run(2.0);
    // Each case starts from the same rest: box and circle both reach 0.5 below their centre by
    // default. Stopping here keeps a failed landing from being taken for a scaling error.
    ASSERT_NEAR(t.object("Crate").position().y, 1.0f, 0.03f);

    t.object(c.rescaled).setLocalScale(c.scale);
    t.run(2.0);
    EXPECT_NEAR(t.object("Crate").position().y, c.restY, 0.03f);
    EXPECT_EQ(t.get<ContactLog>("Crate").collisions.size(), c.begins)
        << "a pair that keeps touching while a shape changes raises no second begin";
}

// Rest height is the ground's top plus the crate's scaled half height. Ground scaled by 3: top
// 1.5, so 1.5 + 0.5 = 2.0. Crate scaled by 2: 0.5 + 1 = 1.5. The circle under scale (1, 2) takes
// the 2, giving radius 1 and again 1.5. Crate halved: 0.5 + 0.25 = 0.75.
INSTANTIATE_TEST_SUITE_P(
    Physics, Rescale,
    ::testing::Values(
        RescaleCase{"GroundGrowsTaller", R"({"type": "BoxCollider2D"})", "Ground", {1, 3, 1}, 2.0f, 1},
        RescaleCase{"CrateGrowsTaller", R"({"type": "BoxCollider2D"})", "Crate", {1, 2, 1}, 1.5f, 1},
        RescaleCase{"CircleTakesTheLargerScale", R"({"type": "CircleCollider2D"})", "Crate", {1, 2, 1}, 1.5f, 1},
        // Shrunk, it hangs in the air for a moment, falls and touches again.
        RescaleCase{"CrateShrinks", R"({"type": "BoxCollider2D"})", "Crate", {0.5f, 0.5f, 1}, 0.75f, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Collider2D, SizeSetAtRunTimeAppliesAtTheNextStep) {
    PhysicsEngine t;
    t.loadScene(fmt::format(crateOnGround, R"({"type": "BoxCollider2D"})"));
    t.run(2.0);
    // A ground 3 high has its top at 1.5, so the resting crate is pushed up to 1.5 + 0.5 = 2.0.
    t.get<core::BoxCollider2D>("Ground").setSize({10, 3});
    t.run(2.0);
    EXPECT_NEAR(t.object("Crate").position().y, 2.0f, 0.03f);
}

TEST(Collider2D, AZeroSizeIsReportedAndStillCollides) {
    PhysicsEngine t;
    t.loadScene(fmt::format(crateOnGround, R"({"type": "BoxCollider2D", "size": [0, 1]})"));
    // Checked before any step: the report comes while the scene loads, and once. The width is the
    // zero here; the height stays 1, so the crate still rests at 1.0.
    EXPECT_EQ(t.logCount("BoxCollider2D on \"Crate\" has a size that is not positive"), 1u);
    t.run(2.0);
    EXPECT_NEAR(t.object("Crate").position().y, 1.0f, 0.03f);
}

TEST(Collider2D, ALoneColliderIsSceneryUntilItsObjectGetsARigidbody) {
    PhysicsEngine t;
    t.loadScene(R"({"objects": [{"name": "Rock", "position": [0, 5, 0], "components": [{"type": "BoxCollider2D"}]}]})");
    auto& rock = t.object("Rock");
    auto& collider = t.get<core::BoxCollider2D>("Rock");
    EXPECT_EQ(t.physics().bodyCount(), 1u);
    EXPECT_EQ(collider.attachedRigidbody(), nullptr);
    t.run(0.5);
    EXPECT_EQ(rock.position().y, 5.0f) << "scenery does not fall";

    auto& body = rock.addComponent<core::Rigidbody2D>();
    // No step lies between adding the rigidbody and this check, so the collider changes bodies at
    // once, unlike after the re-parenting tested below.
    EXPECT_EQ(t.physics().bodyCount(), 1u) << "the collider left its own body for the rigidbody's";
    EXPECT_EQ(collider.attachedRigidbody(), &body);
    t.run(0.5);
    EXPECT_LT(rock.position().y, 4.0f);

    body.setEnabled(false);
    // Disabling the rigidbody takes its body out of the world, and the collider gets one of its
    // own again, so the count stays at 1.
    EXPECT_FALSE(body.hasBody());
    EXPECT_EQ(t.physics().bodyCount(), 1u) << "scenery again";
    EXPECT_EQ(collider.attachedRigidbody(), nullptr);
    const float y = rock.position().y;
    t.run(0.5);
    EXPECT_EQ(rock.position().y, y);

    body.setEnabled(true);
    t.run(0.5);
    EXPECT_LT(rock.position().y, y - 0.5f) << "and the velocity it had is kept";
}

TEST(Collider2D, ReparentedUnderABodyBecomesPartOfIt) {
    PhysicsEngine t;
    t.loadScene(R"({"objects": [
      {"name": "Crate", "position": [0, 5, 0], "components": [{"type": "Rigidbody2D", "gravityScale": 0},
                                                             {"type": "BoxCollider2D"}]},
      {"name": "Hat", "position": [0, 6, 0], "components": [{"type": "BoxCollider2D", "size": [0.5, 0.5]}]}
    ]})");
    auto& hat = t.object("Hat");
    auto& crateBody = t.get<core::Rigidbody2D>("Crate");
    ASSERT_EQ(t.physics().bodyCount(), 2u);
    hat.setParent(&t.object("Crate"));
    crateBody.setVelocity({1, 0});
    // Fixed steps are 0.02 s apart and a frame lasts 1/60 s, so a single frame may run none. Two
    // frames cover 0.033 s and contain at least one.
    t.step(2);  // the next fixed step sees the move
    EXPECT_EQ(t.physics().bodyCount(), 1u);
    EXPECT_EQ(t.get<core::BoxCollider2D>("Crate/Hat").attachedRigidbody(), &crateBody);
    t.run(1.0);
    // Re-parenting kept the hat at (0, 6) in the world; the crate's velocity of 1 then carries it
    // to x = 1 within a second.
    EXPECT_TRUE(near({1, 6}, hat.position().xy(), 0.05f));

    hat.setParent(nullptr);
    t.step(2);
    EXPECT_EQ(t.physics().bodyCount(), 2u) << "taken out again, it is scenery of its own";
    EXPECT_EQ(t.get<core::BoxCollider2D>("Hat").attachedRigidbody(), nullptr);
}

}  // namespace
