// A dynamic body that rests on the object carrying it (a character on the
// column it landed on) is held asleep and carried without Box2D solving it;
// its contact with the carrier keeps touching, so landing rules that read it
// see what they saw before; anything else done to it puts it back under the
// solver.
#include <cmath>
#include <string>

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include "core/physics/physics_test_support.h"

using core::Vec2;
using physics_testing::ContactLog;
using physics_testing::near;
using physics_testing::PhysicsEngine;

namespace {

// Parents its object under what it lands on (a collision from above), as a
// column takes the character it carries.
class Lander : public core::Component {
public:
    static void describe(core::TypeBuilder<Lander>& t) { t.name("Lander"); }
    int landings = 0;
    void onCollisionEnter(const core::Collision2D& c) override {
        if (object().position().y <= c.gameObject->position().y) return;
        ++landings;
        object().setParent(c.gameObject, true);
    }
};

// Bobs its object up and down by `amplitude` around where it started.
class Bobber : public core::Component {
public:
    static void describe(core::TypeBuilder<Bobber>& t) { t.name("Bobber"); }
    float amplitude = 0.5f;
    float startY = 0;

protected:
    void start() override { startY = object().position().y; }
    void update() override {
        const double t = engine().time().timeSinceStart();
        const core::Vec3 p = object().position();
        object().setPosition({p.x, startY + amplitude * static_cast<float>(std::sin(2 * t)), p.z});
    }
};

class CarriedEngine : public PhysicsEngine {
public:
    explicit CarriedEngine(float bob = 0.5f) {
        engine().types().add<Lander>();
        engine().types().add<Bobber>();
        // The column's top is at 0; the rider (0.6 × 0.7, half height 0.35) drops onto it.
        loadScene(R"({"objects": [
          {"name": "Column", "components": [{"type": "BoxCollider2D", "size": [1, 4], "offset": [0, -2],
                                             "friction": 6}, {"type": "Bobber"}, {"type": "ContactLog"}]},
          {"name": "Rider", "position": [0.2, 1.5, 0],
           "components": [{"type": "Rigidbody2D", "gravityScale": 1.835, "fixedRotation": true},
                          {"type": "BoxCollider2D", "size": [0.6, 0.7], "friction": 6}, {"type": "Lander"},
                          {"type": "ContactLog"}]}
        ]})");
        get<Bobber>("Column").amplitude = bob;
    }
    // A column moved in its per-frame step is seen at the next fixed step
    // (0.02 s), and a frame of 1/60 s may run none: two frames' travel.
    static constexpr float lag = 0.04f;
    core::SceneObject& rider() { return object("Rider"); }
    core::SceneObject& column() { return object("Column"); }
    core::Rigidbody2D& body() { return get<core::Rigidbody2D>("Rider"); }
    bool touching() {
        return column().getComponent<core::Collider2D>()->isTouching(*rider().getComponent<core::Collider2D>());
    }
    bool riderAwake() {
        for (b2Body* b = physics().world().GetBodyList(); b; b = b->GetNext())
            if (b->GetType() == b2_dynamicBody) return b->IsAwake();
        return true;
    }
    int landings() { return rider().getComponent<Lander>()->landings; }
    int columnBegins() { return static_cast<int>(column().getComponent<ContactLog>()->collisions.size()); }
    // Lands the rider and lets it come to rest.
    void landAndRest() {
        run(1.5);
        ASSERT_EQ(rider().parent(), &column());
        ASSERT_EQ(landings(), 1);
    }
};

TEST(CarriedBody, RestingOnItsCarrierItIsHeldAsleepAndCarriedExactly) {
    CarriedEngine t;
    t.landAndRest();
    EXPECT_FALSE(t.riderAwake()) << "at rest on the bobbing column: out of the solver";
    const core::Vec3 local = t.rider().localPosition();
    EXPECT_NEAR(local.y, 0.35f, 0.02f) << "standing on the top";
    float lowest = 1e9f, highest = -1e9f;
    for (int frame = 0; frame < 180; ++frame) {
        t.step();
        ASSERT_FALSE(t.riderAwake()) << "frame " << frame << ": the column's bob woke it";
        ASSERT_EQ(t.rider().localPosition(), local) << "frame " << frame;
        ASSERT_TRUE(near(t.rider().position().xy(), t.body().position(), CarriedEngine::lag)) << "frame " << frame;
        ASSERT_TRUE(t.touching()) << "frame " << frame << ": the contact with the column ended";
        lowest = std::min(lowest, t.column().position().y);
        highest = std::max(highest, t.column().position().y);
    }
    EXPECT_GT(highest - lowest, 0.5f) << "the column did bob";
    EXPECT_EQ(t.body().velocity(), (Vec2{0, 0}));
    EXPECT_EQ(t.landings(), 1);
    EXPECT_EQ(t.columnBegins(), 1) << "one collision begin for the whole stay";
}

TEST(CarriedBody, ATakeOffWakesItAndBeginsNoNewContactTheNextLandingDoes) {
    CarriedEngine t;
    t.landAndRest();
    t.rider().setParent(nullptr, true);
    t.body().setVelocity({0, 6});
    t.step();
    EXPECT_TRUE(t.riderAwake());
    EXPECT_EQ(t.columnBegins(), 1) << "leaving the top begins nothing";
    t.run(0.3);
    EXPECT_GT(t.rider().position().y - t.column().position().y, 1.0f) << "flown up";
    EXPECT_FALSE(t.touching());
    t.run(2.0);
    EXPECT_EQ(t.landings(), 2) << "came down on the column again";
    EXPECT_EQ(t.columnBegins(), 2);
    EXPECT_FALSE(t.riderAwake()) << "and rests held again";
}

TEST(CarriedBody, ATakeOffTooWeakToLeaveTheTopKeepsTouching) {
    CarriedEngine t(0);  // a still column: one moving down would leave a free body behind
    t.landAndRest();
    t.rider().setParent(nullptr, true);
    t.body().setVelocity({0, 0.01f});
    for (int frame = 0; frame < 30; ++frame) {
        t.step();
        ASSERT_TRUE(t.touching()) << "frame " << frame;
    }
    EXPECT_EQ(t.columnBegins(), 1) << "it never left: no new begin";
    EXPECT_EQ(t.rider().parent(), nullptr);
    EXPECT_TRUE(t.riderAwake()) << "no carrier: Box2D keeps it on the bobbing column";
}

struct WakeCase {
    const char* name;
    void (*act)(CarriedEngine&);
    float restLocalY;  // where it rests on the column afterwards
};

void PrintTo(const WakeCase& c, std::ostream* os) { *os << c.name; }

class HeldBodyWakes : public ::testing::TestWithParam<WakeCase> {};

TEST_P(HeldBodyWakes, AndIsSolvedUntilItRestsAgain) {
    const WakeCase& c = GetParam();
    CarriedEngine t;
    t.landAndRest();
    c.act(t);
    // A velocity wakes it at once, a move at the next fixed step (a frame of
    // 1/60 s may run none); a push that friction stops in one step holds it again.
    bool woke = t.riderAwake();
    for (int frame = 0; frame < 3; ++frame) {
        t.step();
        woke = woke || t.riderAwake();
    }
    EXPECT_TRUE(woke);
    t.run(1.5);
    EXPECT_NEAR(t.rider().localPosition().y, c.restLocalY, 0.02f) << "solved: it came to rest where Box2D puts it";
    EXPECT_FALSE(t.riderAwake()) << "held again once at rest";
    EXPECT_TRUE(near(t.rider().position().xy(), t.body().position(), CarriedEngine::lag));
}

INSTANTIATE_TEST_SUITE_P(
    Physics, HeldBodyWakes,
    ::testing::Values(
        WakeCase{"RaisedAboveItsCarrierItFallsBack",
                 [](CarriedEngine& t) { t.rider().setLocalPosition(t.rider().localPosition() + core::Vec3{0, 1, 0}); },
                 0.35f},
        WakeCase{"GrownItIsPushedOutOfTheTop", [](CarriedEngine& t) { t.rider().setLocalScale({2, 2, 2}); }, 0.7f},
        WakeCase{"PushedSidewaysItSlides", [](CarriedEngine& t) { t.body().setVelocity({0.5f, 0}); }, 0.35f},
        WakeCase{"ItsGravitySetItStaysOnTop", [](CarriedEngine& t) { t.body().setGravityScale(3); }, 0.35f}),
    [](const auto& info) { return std::string(info.param.name); });

struct TriggerCase {
    const char* name;
    float bob;
    core::Vec2 placedAt;  // where the trigger is made, after the rider rests
    core::Vec2 movedTo;   // where it is moved a second later (placedAt: not moved)
};

void PrintTo(const TriggerCase& c, std::ostream* os) { *os << c.name; }

class HeldBodyAndTrigger : public ::testing::TestWithParam<TriggerCase> {};

// Box2D looks at no contact of a sleeping body: the engine notices for it.
TEST_P(HeldBodyAndTrigger, IsToldOfItOnceWhileHeld) {
    const TriggerCase& c = GetParam();
    CarriedEngine t(c.bob);
    t.landAndRest();
    core::SceneObject& zone = t.scene().createObject("Zone");
    zone.setPosition({c.placedAt.x, c.placedAt.y, 0});
    auto& box = zone.addComponent<core::BoxCollider2D>();
    box.setSize({0.4f, 0.4f});
    box.setIsTrigger(true);
    const auto& riderLog = t.rider().getComponent<ContactLog>()->triggers;
    t.run(1.0);
    if (!(c.movedTo == c.placedAt)) {
        ASSERT_TRUE(riderLog.empty()) << "made away from the rider";
        zone.setPosition({c.movedTo.x, c.movedTo.y, 0});
    }
    t.run(1.5);
    ASSERT_EQ(riderLog.size(), 1u) << "the rider is told of the trigger once";
    EXPECT_EQ(riderLog[0], &box);
    EXPECT_EQ(t.columnBegins(), 1) << "the rider stayed on its column";
}

INSTANTIATE_TEST_SUITE_P(
    Physics, HeldBodyAndTrigger,
    ::testing::Values(TriggerCase{"MadeOverIt", 0, {0.2f, 0.35f}, {0.2f, 0.35f}},
                      TriggerCase{"MovedOntoIt", 0, {5, 5}, {0.2f, 0.35f}},
                      TriggerCase{"CarriedUpIntoIt", 0.5f, {0.2f, 1.0f}, {0.2f, 1.0f}},
                      TriggerCase{"CarriedDownIntoIt", 0.5f, {0.2f, -0.3f}, {0.2f, -0.3f}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CarriedBody, ABodyRestingOnWhatDoesNotCarryItIsNotHeld) {
    PhysicsEngine t;
    t.engine().types().add<Bobber>();
    t.loadScene(R"({"objects": [
      {"name": "Column", "components": [{"type": "BoxCollider2D", "size": [1, 4], "offset": [0, -2]}, {"type": "Bobber"}]},
      {"name": "Holder", "children": [{"name": "Crate", "position": [0, 1, 0],
        "components": [{"type": "Rigidbody2D"}, {"type": "BoxCollider2D", "size": [0.6, 0.6]}]}]}
    ]})");
    t.run(1.0);
    for (int frame = 0; frame < 30; ++frame) {
        t.step();
        bool awake = false;
        for (b2Body* b = t.physics().world().GetBodyList(); b; b = b->GetNext())
            if (b->GetType() == b2_dynamicBody) awake = b->IsAwake();
        ASSERT_TRUE(awake) << "frame " << frame << ": on a column that is not its parent, the bob keeps it solved";
    }
    EXPECT_NEAR(t.object("Holder/Crate").position().y - t.object("Column").position().y, 0.3f, 0.1f);
}

}  // namespace
