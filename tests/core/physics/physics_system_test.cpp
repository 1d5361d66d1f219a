// The fixed step as the game sees it: contacts reported once and after the
// step, moved objects pushed into the world, poses written back, handlers
// free to change the world, and time scale 0 standing everything still.
#include <cmath>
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

// One falling body. The JSON in crateComponents goes into the crate's component list between its
// Rigidbody2D and its ContactLog, and crateScale is a single number for the whole object.
struct DropCase {
    const char* name;
    const char* crateComponents;  // the falling body's collider settings
    float crateScale;
    float restY;  // where the crate's centre comes to rest on ground whose top is at 0.5
};

void PrintTo(const DropCase& c, std::ostream* os) { *os << c.name; }

class DropOnGround : public ::testing::TestWithParam<DropCase> {};

// Drops the crate from y = 3 and compares what the two ContactLogs recorded. Both sides describe
// the same contact, each from its own point of view: the other object as gameObject, with normal
// and relative velocity reversed.
TEST_P(DropOnGround, RaisesOneCollisionBeginOnEachSideAndComesToRestOnTop) {
    const DropCase& c = GetParam();
    PhysicsEngine t;
    t.loadScene(fmt::format(R"({{"objects": [
      {{"name": "Ground", "components": [{{"type": "BoxCollider2D", "size": [10, 1]}}, {{"type": "ContactLog"}}]}},
      {{"name": "Crate", "position": [0, 3, 0], "scale": {},
        "components": [{{"type": "Rigidbody2D"}}, {}, {{"type": "ContactLog"}}]}}
    ]}})",
                            c.crateScale, c.crateComponents));
    t.run(2.0);

    auto& crate = t.object("Crate");
    auto& ground = t.object("Ground");
    EXPECT_NEAR(crate.position().y, c.restY, 0.03f);
    EXPECT_NEAR(crate.position().x, 0.0f, 1e-3f);

    const auto& crateLog = crate.getComponent<ContactLog>()->collisions;
    const auto& groundLog = ground.getComponent<ContactLog>()->collisions;
    ASSERT_EQ(crateLog.size(), 1u) << "the crate keeps touching: one begin only";
    ASSERT_EQ(groundLog.size(), 1u);

    const core::Collision2D& onCrate = crateLog[0];
    EXPECT_EQ(onCrate.gameObject, &ground);
    // `collider` is the other side's and `otherCollider` the receiver's own, which is easy to read
    // the wrong way round.
    EXPECT_EQ(onCrate.collider, ground.getComponent<core::Collider2D>());
    EXPECT_EQ(onCrate.otherCollider, crate.getComponent<core::Collider2D>());
    EXPECT_EQ(onCrate.rigidbody, nullptr) << "the ground is scenery";
    EXPECT_TRUE(near({0, 1}, onCrate.normal, 0.01f)) << "normal from the ground towards the crate";
    // The relative velocity is the other side's minus the receiver's. The ground stands still and
    // the crate falls, so the crate sees a positive y and the ground, further down, a negative
    // one. It is the speed from before the impact, as the crate is at rest by the time the test
    // reads it.
    EXPECT_GT(onCrate.relativeVelocity.y, 3.0f) << "the ground rushes up at the falling crate";
    ASSERT_FALSE(onCrate.points.empty());
    for (Vec2 p : onCrate.points) EXPECT_NEAR(p.y, 0.5f, 0.05f) << "contact on the ground's top";

    const core::Collision2D& onGround = groundLog[0];
    EXPECT_EQ(onGround.gameObject, &crate);
    EXPECT_EQ(onGround.rigidbody, crate.getComponent<core::Rigidbody2D>());
    EXPECT_TRUE(near({0, -1}, onGround.normal, 0.01f));
    EXPECT_LT(onGround.relativeVelocity.y, -3.0f);
    EXPECT_EQ(onGround.points.size(), onCrate.points.size());
}

// With the ground's top at 0.5, restY is 0.5 plus the distance from the object's origin to the
// collider's bottom. The flat box gives 0.5 + 0.25 = 0.75, and the box at scale 2 gives 0.5 + 1 =
// 1.5. The offset box has its centre 0.5 below the origin and its bottom 1.0 below, so 1.5 as
// well.
INSTANTIATE_TEST_SUITE_P(
    Physics, DropOnGround,
    ::testing::Values(DropCase{"UnitBox", R"({"type": "BoxCollider2D"})", 1, 1.0f},
                      DropCase{"FlatBox", R"({"type": "BoxCollider2D", "size": [3, 0.5]})", 1, 0.75f},
                      DropCase{"ScaledBox", R"({"type": "BoxCollider2D"})", 2, 1.5f},
                      DropCase{"Circle", R"({"type": "CircleCollider2D", "radius": 0.25})", 1, 0.75f},
                      DropCase{"OffsetBox", R"({"type": "BoxCollider2D", "offset": [0, -0.5]})", 1, 1.5f}),
    [](const auto& info) { return std::string(info.param.name); });

// The collider sits on a child while the Rigidbody2D is on the parent. One landing must reach the
// logs of both objects, and must reach the ground's log once, not once for each of the two.
TEST(PhysicsEvents, CompoundBodyTellsBothTheColliderObjectAndTheRigidbodyObject) {
    PhysicsEngine t;
    t.loadScene(R"({"objects": [
      {"name": "Ground", "components": [{"type": "BoxCollider2D", "size": [10, 1]}, {"type": "ContactLog"}]},
      {"name": "Body", "position": [0, 3, 0], "components": [{"type": "Rigidbody2D"}, {"type": "ContactLog"}],
       "children": [{"name": "Foot", "position": [0, -0.5, 0],
                     "components": [{"type": "BoxCollider2D", "size": [1, 0.2]}, {"type": "ContactLog"}]}]}
    ]})");
    t.run(2.0);
    auto& body = t.object("Body");
    auto& foot = t.object("Body/Foot");
    auto& ground = t.object("Ground");
    EXPECT_EQ(t.physics().bodyCount(), 2u) << "the foot is part of the body, not a body of its own";
    // The ground's top at 0.5 plus half the foot's height, 0.1, gives 0.6; the body's own origin
    // stays 0.5 above that.
    EXPECT_NEAR(foot.position().y, 0.6f, 0.03f) << "the foot (0.2 high) rests on the ground";

    ASSERT_EQ(body.getComponent<ContactLog>()->collisions.size(), 1u);
    ASSERT_EQ(foot.getComponent<ContactLog>()->collisions.size(), 1u);
    ASSERT_EQ(ground.getComponent<ContactLog>()->collisions.size(), 1u);
    const auto& onBody = body.getComponent<ContactLog>()->collisions[0];
    EXPECT_EQ(onBody.gameObject, &ground);
    // The parent has no collider of its own, so its event names the child's collider as the
    // receiving one.
    EXPECT_EQ(onBody.otherCollider, foot.getComponent<core::Collider2D>());
    const auto& onGround = ground.getComponent<ContactLog>()->collisions[0];
    EXPECT_EQ(onGround.gameObject, &foot) << "the other collider's object";
    EXPECT_EQ(onGround.rigidbody, body.getComponent<core::Rigidbody2D>());
    EXPECT_EQ(foot.getComponent<core::Collider2D>()->attachedRigidbody(), body.getComponent<core::Rigidbody2D>());
}

TEST(PhysicsEvents, TriggerEnterIsRaisedOnceOnBothSidesAndStopsNothing) {
    PhysicsEngine t;
    t.loadScene(R"({"objects": [
      {"name": "Ground", "components": [{"type": "BoxCollider2D", "size": [10, 1]}]},
      {"name": "Zone", "position": [0, 1.5, 0],
       "components": [{"type": "BoxCollider2D", "size": [4, 2], "isTrigger": true}, {"type": "ContactLog"}]},
      {"name": "Ball", "position": [0, 5, 0],
       "components": [{"type": "Rigidbody2D"}, {"type": "CircleCollider2D"}, {"type": "ContactLog"}]}
    ]})");
    // The zone spans y = 0.5 to 2.5. The ball starts at 5, enters it while falling and stops at
    // 1.0, its radius above the ground. It is therefore still inside at the end, and an event
    // repeated per step would show in the counts below.
    t.run(3.0);  // falls through the zone, then rests inside it on the ground
    auto& ball = t.object("Ball");
    EXPECT_NEAR(ball.position().y, 1.0f, 0.03f) << "the trigger did not hold the ball up";

    const auto& zoneLog = t.get<ContactLog>("Zone");
    const auto& ballLog = t.get<ContactLog>("Ball");
    ASSERT_EQ(zoneLog.triggers.size(), 1u) << "once, not every step while inside";
    EXPECT_EQ(zoneLog.triggers[0], ball.getComponent<core::Collider2D>());
    ASSERT_EQ(ballLog.triggers.size(), 1u);
    EXPECT_EQ(ballLog.triggers[0], t.object("Zone").getComponent<core::Collider2D>());
    EXPECT_TRUE(zoneLog.collisions.empty()) << "a trigger raises no collision";
    // The zone adds nothing to the ball's collisions: the one entry is the ground, reached after
    // passing through the trigger.
    ASSERT_EQ(ballLog.collisions.size(), 1u);
    EXPECT_EQ(ballLog.collisions[0].gameObject, &t.object("Ground"));
}

TEST(PhysicsEvents, ContactsOfDisabledComponentsAndInactiveObjectsAreNotDelivered) {
    PhysicsEngine t;
    t.loadScene(R"({"objects": [
      {"name": "Ground", "components": [{"type": "BoxCollider2D", "size": [10, 1]}, {"type": "ContactLog"}]},
      {"name": "Crate", "position": [0, 2, 0],
       "components": [{"type": "Rigidbody2D"}, {"type": "BoxCollider2D"}, {"type": "ContactLog"}]}
    ]})");
    // This disables the log component and not the collider, so the crate still lands. The crate's
    // own single entry shows that the contact took place.
    t.get<ContactLog>("Ground").setEnabled(false);
    t.run(2.0);
    EXPECT_TRUE(t.get<ContactLog>("Ground").collisions.empty()) << "disabled component";
    EXPECT_EQ(t.get<ContactLog>("Crate").collisions.size(), 1u);
}

// Sets up the destroy-and-re-parent handler: when it hits the Item, it
// destroys it, moves its own object under Holder and builds a new body.
class Grabber : public core::Component {
public:
    int hits = 0;
    // Box2D refuses to create or destroy bodies while its world is stepping. What this handler
    // does therefore relies on collisions being handed out after the step.
    void onCollisionEnter(const core::Collision2D& c) override {
        ++hits;
        // Hits on other objects are counted but change nothing, so the world is rebuilt for the
        // Item alone.
        if (c.gameObject->name() != "Item") return;
        c.gameObject->destroy();
        object().setParent(scene().find("Holder"));
        auto& spawned = scene().createObject("Spawned");
        // Placed at x = 20, far from the player's fall at x = 0, so the new collider cannot catch
        // the player.
        spawned.setPosition({20, 0, 0});
        spawned.addComponent<core::BoxCollider2D>();
    }
};

TEST(PhysicsEvents, HandlerMayDestroyTheOtherReparentItselfAndCreateBodies) {
    PhysicsEngine t;
    t.loadScene(R"({"objects": [
      {"name": "Holder", "position": [5, 5, 0]},
      {"name": "Item", "components": [{"type": "BoxCollider2D"}, {"type": "ContactLog"}]},
      {"name": "Player", "position": [0, 2, 0], "components": [{"type": "Rigidbody2D"}, {"type": "BoxCollider2D"}]}
    ]})");
    auto& player = t.object("Player");
    auto& grabber = player.addComponent<Grabber>();
    // A plain reference would dangle once the object is destroyed. The ObjectRef can be tested
    // afterwards and turns false when its object is gone.
    core::ObjectRef item(t.object("Item"));
    ASSERT_EQ(t.physics().bodyCount(), 2u);

    // Stops after the frame that delivered the first hit, so the checks below see the world right
    // after that frame's clean-up. The limit of 120 frames, 2 s, keeps a miss from looping
    // forever.
    for (int frame = 0; frame < 120 && grabber.hits == 0; ++frame) t.step();
    ASSERT_EQ(grabber.hits, 1) << "the player never reached the item";

    EXPECT_FALSE(item) << "the item is removed at the end of the frame";
    EXPECT_EQ(player.parent(), &t.object("Holder"));
    // Two bodies before and two after: the item's was removed and the spawned collider's was
    // added, while the player kept one.
    EXPECT_EQ(t.physics().bodyCount(), 2u) << "the player's and the spawned one; the item's body is gone";
    EXPECT_EQ(t.logCount("failed"), 0u);
    const float y = player.position().y;
    t.run(0.5);
    // Re-parenting keeps the world position, so the player falls on from where it hit and does not
    // jump to Holder at (5, 5).
    EXPECT_LT(player.position().y, y - 0.5f) << "with the item gone, the player falls on as a child of Holder";
}

struct CarryCase {
    const char* name;
    const char* columnComponents;  // how the column moves
    const char* riderBody;         // the rider's own Rigidbody2D
    Vec2 riderVelocity;            // its own motion, on top of being carried
    // Selects how the test drives the column: through its Rigidbody2D's velocity when true,
    // otherwise through the Mover component in the scene text. Both move it at (2, 1).
    bool kinematicColumn;
    // How far the rider's body may be from its object between frames. A
    // column moved in per-frame steps is seen at the next fixed step (0.02 s),
    // and a frame of 1/60 s may run none: two frames' travel.
    float lagAllowed;
};

void PrintTo(const CarryCase& c, std::ostream* os) { *os << c.name; }

class CarriedChild : public ::testing::TestWithParam<CarryCase> {};

// Runs one second in 60 frames and compares the rider's object with its body after each. The
// object must follow its parent, and the body must follow the object without losing the rider's
// own velocity.
TEST_P(CarriedChild, MovesWithItsParentAndItsBodyFollows) {
    const CarryCase& c = GetParam();
    PhysicsEngine t;
    t.loadScene(fmt::format(R"({{"objects": [
      {{"name": "Column", "components": [{}, {{"type": "BoxCollider2D"}}],
        "children": [{{"name": "Rider", "position": [0, 1, 0],
                       "components": [{}, {{"type": "CircleCollider2D", "radius": 0.25}}]}}]}}
    ]}})",
                            c.columnComponents, c.riderBody));
    auto& column = t.object("Column");
    auto& rider = t.object("Column/Rider");
    auto& riderBody = t.get<core::Rigidbody2D>("Column/Rider");
    if (c.kinematicColumn) t.get<core::Rigidbody2D>("Column").setVelocity({2, 1});
    // This velocity is relative to the carrier: the column's (2, 1) is not part of it, and a rider
    // given (0, 0) still travels with the column.
    riderBody.setVelocity(c.riderVelocity);

    for (int frame = 0; frame < 60; ++frame) {
        t.step();
        ASSERT_TRUE(near(rider.position().xy(), riderBody.position(), c.lagAllowed))
            << "frame " << frame << ": the rider's body lags its object";
    }
    EXPECT_TRUE(near({2, 1}, column.position().xy(), 0.05f));
    // For the drifting rider: column at (2, 1), plus the local offset (0, 1), plus 0.5 of its own
    // travel, gives (2.5, 2). The tolerance is tighter than the column's because the rider is
    // measured from where the column really is.
    EXPECT_TRUE(near(column.position().xy() + Vec2{0, 1} + c.riderVelocity, rider.position().xy(), 1e-3f))
        << "carried, and moved by its own velocity for 1 s";

    // Once the column stops, the rider's body is exactly where its object is.
    if (c.kinematicColumn) t.get<core::Rigidbody2D>("Column").setVelocity({0, 0});
    else t.get<physics_testing::Mover>("Column").velocity = {0, 0};
    riderBody.setVelocity({0, 0});
    // Two frames contain at least one fixed step, which brings the body up to the object's last
    // position.
    t.step(2);
    EXPECT_TRUE(near(rider.position().xy(), riderBody.position(), 1e-4f));
}

// With a kinematic column the physics step moves both bodies, so they may differ by just 1e-3. A
// Mover shifts the column between fixed steps, and the rider's body catches up at the next one,
// hence the wider 0.07.
INSTANTIATE_TEST_SUITE_P(
    Physics, CarriedChild,
    ::testing::Values(
        CarryCase{"KinematicColumnKinematicRider", R"({"type": "Rigidbody2D", "bodyType": "Kinematic"})",
                  R"({"type": "Rigidbody2D", "bodyType": "Kinematic"})", {0, 0}, true, 1e-3f},
        CarryCase{"KinematicColumnDriftingRider", R"({"type": "Rigidbody2D", "bodyType": "Kinematic"})",
                  R"({"type": "Rigidbody2D", "gravityScale": 0})", {0.5f, 0}, true, 1e-3f},
        CarryCase{"MovedColumnKinematicRider", R"({"type": "Mover", "velocity": [2, 1]})",
                  R"({"type": "Rigidbody2D", "bodyType": "Kinematic"})", {0, 0}, false, 0.07f},
        CarryCase{"MovedColumnDriftingRider", R"({"type": "Mover", "velocity": [2, 1]})",
                  R"({"type": "Rigidbody2D", "gravityScale": 0})", {0.5f, 0}, false, 0.07f}),
    [](const auto& info) { return std::string(info.param.name); });

// Box2D does not simulate a sleeping body, so a crate left asleep would hang at y = 1.0 when the
// column drops away beneath it.
TEST(PhysicsStep, MovingSceneryWakesTheBodiesRestingOnIt) {
    PhysicsEngine t;
    t.loadScene(R"({"objects": [
      {"name": "Column", "components": [{"type": "BoxCollider2D"}]},
      {"name": "Crate", "position": [0, 1.5, 0], "components": [{"type": "Rigidbody2D"}, {"type": "BoxCollider2D"}]}
    ]})");
    t.run(3.0);  // long enough for the resting crate to fall asleep
    ASSERT_NEAR(t.object("Crate").position().y, 1.0f, 0.03f);
    t.object("Column").setPosition({0, -2, 0});
    t.run(2.0);
    // The column's top goes from 0.5 to -1.5, so the crate, half a unit above it, ends at -1.0.
    EXPECT_NEAR(t.object("Crate").position().y, -1.0f, 0.03f) << "the crate followed the column down";
}

TEST(PhysicsStep, MovingABodyByItsTransformKeepsItsVelocity) {
    PhysicsEngine t;
    t.loadScene(R"({"objects": [
      {"name": "Runner", "components": [{"type": "Rigidbody2D", "gravityScale": 0}, {"type": "BoxCollider2D"}]}
    ]})");
    auto& runner = t.object("Runner");
    auto& body = t.get<core::Rigidbody2D>("Runner");
    body.setVelocity({3, 0});
    t.run(1.0);
    // At 3 units per second one fixed step covers 0.06, so 0.07 allows for the frames and the
    // fixed steps being one step apart.
    EXPECT_NEAR(runner.position().x, 3.0f, 0.07f);
    runner.setPosition({-10, 4, 0});  // put back, as a continue does
    t.run(1.0);
    // Starting again from (-10, 4), one more second at the old velocity gives x = -7. A velocity
    // lost in the move would leave the runner at -10.
    EXPECT_TRUE(near({-7, 4}, runner.position().xy(), 0.07f));
    EXPECT_TRUE(near({3, 0}, body.velocity(), 1e-4f));
}

TEST(PhysicsStep, NothingMovesAtTimeScaleZeroAndAVelocitySetMeanwhileAppliesLater) {
    PhysicsEngine t;
    t.loadScene(R"({"objects": [
      {"name": "Crate", "position": [0, 5, 0], "components": [{"type": "Rigidbody2D"}, {"type": "BoxCollider2D"}]},
      {"name": "Lift", "components": [{"type": "Rigidbody2D", "bodyType": "Kinematic"}, {"type": "BoxCollider2D"}]}
    ]})");
    auto& crate = t.object("Crate");
    auto& body = t.get<core::Rigidbody2D>("Crate");
    auto& lift = t.get<core::Rigidbody2D>("Lift");
    lift.setVelocity({0, 1});
    t.step(10);
    // Makes sure there is motion to stop; otherwise the standstill checks below would pass without
    // showing anything.
    ASSERT_LT(crate.position().y, 5.0f) << "falling before the pause";

    t->time().setTimeScale(0);
    const Vec2 paused = crate.position().xy();
    const Vec2 fallSpeed = body.velocity();
    const Vec2 liftAt = t.object("Lift").position().xy();
    t.step(30);
    // A tolerance of 0 demands exactly equal values: not even a tiny step may run during the
    // pause.
    EXPECT_TRUE(near(paused, crate.position().xy(), 0));
    EXPECT_TRUE(near(liftAt, t.object("Lift").position().xy(), 0)) << "kinematic bodies stand still too";
    EXPECT_TRUE(near(fallSpeed, body.velocity(), 0));

    body.setVelocity({3, 0});
    EXPECT_TRUE(near({3, 0}, body.velocity(), 0)) << "readable at once";
    t.step(30);
    // The 30 paused frames must not be saved up either, or they would be run in one go when time
    // resumes.
    EXPECT_TRUE(near(paused, crate.position().xy(), 0)) << "but applied only when time runs";

    t->time().setTimeScale(1);
    // The first 10 frames made 8 fixed steps and left a third of one over. These 6 frames add
    // exactly 5 steps, so the same third remains and rounding cannot tip the count. At 3 units per
    // second that is 5 × 0.02 × 3 = 0.3.
    t.step(6);  // 0.1 s of game time: five fixed steps
    EXPECT_NEAR(crate.position().x, paused.x + 0.3f, 1e-4f);
}

}  // namespace
