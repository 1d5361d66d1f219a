// Sleeping far from the camera: a tree well outside the view leaves the
// frame's work (steps, physics world, animation, drawing) and comes back
// before it can be seen, caught up on the game time it slept.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "core/anim/anim_module.h"
#include "core/anim/animation.h"
#include "core/anim/animation_system.h"
#include "core/physics/box_collider_2d.h"
#include "core/physics/physics_test_support.h"
#include "core/physics/physics_module.h"
#include "core/physics/physics_system.h"
#include "core/physics/rigidbody_2d.h"
#include "core/render/camera.h"
#include "core/render/render_world_support.h"
#include "core/kernel/reflect.h"
#include "core/kernel/component_types.h"
#include "core/sleep/offscreen_sleep.h"
#include "core/sleep/tree_sleep.h"

namespace {

using core::SceneObject;
using core::SleepOffscreen;

// Bobs on game time like a moving column, and counts its steps.
class Bobber : public core::Component, public core::ResumesAfterSleep {
public:
    static void describe(core::TypeBuilder<Bobber>& t) { t.name("Bobber"); }
    int updates = 0;
    int resumes = 0;
    double lastSlept = 0;
    static float heightAt(double t) { return static_cast<float>(std::sin(t)) * 2.0f; }
    void update() override {
        ++updates;
        follow();
    }
    void resumeAfterSleep(double slept) override {
        ++resumes;
        lastSlept = slept;
        follow();
    }

private:
    void follow() {
        const core::Vec3 p = object().position();
        object().setPosition({p.x, heightAt(engine().time().timeSinceStart()), p.z});
    }
};

core::EngineConfig quarterSecondFrames() {
    core::EngineConfig c;
    c.fixedFrameTime = 0.25;
    return c;
}

struct Sleeping : ::testing::Test {
    core::testing::RenderWorld w{quarterSecondFrames()};
    core::SceneObject* camera = nullptr;

    void SetUp() override {
        core::installPhysics(w.t.engine());
        core::installAnimation(w.t.engine());
        w.t->types().add<Bobber>();
        w.t.loadScene(std::string(R"({"objects": [)") + core::testing::cameraObject + "]}");
        camera = &w.t.object("Main Camera");
    }

    // A root at `x` with a bobbing step, a scenery collider, a child sprite
    // animated on a loop, and (unless `sleeper` is false) SleepOffscreen.
    SceneObject& column(const std::string& name, float x, bool sleeper = true) {
        SceneObject& o = w.t.scene().createObject(name);
        o.setPosition({x, 0, 0});
        o.addComponent<core::BoxCollider2D>();
        o.addComponent<Bobber>();
        SceneObject& sprite = w.t.scene().createObject("Sprite", &o);
        sprite.addComponent<core::SpriteRenderer>();
        auto clip = std::make_shared<core::AnimationClip>("sway", core::WrapMode::Loop);
        clip->addCurve("Sprite", core::AnimatedProperty::PositionX, core::AnimationCurve({{0, 0}, {1.6f, 4}}));
        auto& anim = o.addComponent<core::Animation>();
        anim.addClip(clip);
        anim.play("sway");
        if (sleeper) {
            auto& s = o.addComponent<SleepOffscreen>();
            s.size = {1, 1};
            s.reach = {0, 2};
        }
        return o;
    }
    std::size_t bodies() { return w.t->system<core::PhysicsSystem>()->bodyCount(); }
    std::size_t listedRenderers() { return w.system().listedRendererCount(); }
    std::size_t listedAnimations() { return w.t->system<core::AnimationSystem>()->listedCount(); }
    float swayOf(SceneObject& o) { return o.find("Sprite")->localPosition().x; }
};

TEST_F(Sleeping, AFarTreeLeavesEverySystemAndANearOneStays) {
    SceneObject& near = column("Near", 2);
    SceneObject& far = column("Far", 100);
    w.t.step(2);
    EXPECT_FALSE(near.sleeping());
    EXPECT_TRUE(far.sleeping());
    EXPECT_TRUE(far.find("Sprite")->sleeping()) << "the whole tree sleeps";
    EXPECT_EQ(bodies(), 1u) << "only the near column's body stays in the physics world";
    EXPECT_EQ(listedRenderers(), 1u);
    EXPECT_EQ(w.system().rendererCount(), 2u) << "the far renderer stays registered, parked";
    EXPECT_EQ(listedAnimations(), 1u);

    const int farUpdates = far.getComponent<Bobber>()->updates;
    const int nearUpdates = near.getComponent<Bobber>()->updates;
    w.t.step(4);
    EXPECT_EQ(far.getComponent<Bobber>()->updates, farUpdates) << "no per-frame step while asleep";
    EXPECT_EQ(near.getComponent<Bobber>()->updates, nearUpdates + 4);
    EXPECT_TRUE(far.sendMessage("Nothing", {}, core::SendMode::DontRequireReceiver) == false);
    EXPECT_NE(w.t.scene().find("Far"), nullptr) << "asleep, it is still found";
}

TEST_F(Sleeping, ComingBackIntoViewItIsWhereItWouldHaveBeen) {
    SceneObject& far = column("Far", 40);
    SceneObject& twin = column("Twin", 40, false);  // never sleeps
    w.t.step(2);
    ASSERT_TRUE(far.sleeping());
    w.t.step(23);  // asleep since the first frame: 25 frames missed when it wakes
    camera->setPosition({40, 0, -10});
    w.t.step(1);
    ASSERT_FALSE(far.sleeping());
    const double now = w.t->time().timeSinceStart();
    auto* bob = far.getComponent<Bobber>();
    EXPECT_EQ(bob->resumes, 1);
    EXPECT_NEAR(bob->lastSlept, 25 * 0.25, 1e-9) << "the game time of the frames it missed";
    EXPECT_FLOAT_EQ(far.position().y, Bobber::heightAt(now));
    EXPECT_FLOAT_EQ(far.position().y, twin.position().y);
    EXPECT_NEAR(swayOf(far), swayOf(twin), 1e-4) << "its animation caught up";
    EXPECT_EQ(bodies(), 2u);
    auto* collider = far.getComponent<core::BoxCollider2D>();
    EXPECT_TRUE(collider->inWorld()) << "back in the physics world";
}

TEST_F(Sleeping, BetweenTheWakeAndTheSleepEdgesATreeKeepsWhatItWas) {
    using System = core::OffscreenSleepSystem;
    const float right = camera->getComponent<core::Camera>()->viewRect().max.x;
    // The middle of the band beyond the view's right edge where a tree
    // neither wakes nor falls asleep; each footprint below is 1 wide.
    const float band = System::defaultMargin + System::slack + System::defaultHysteresis / 2;
    SceneObject& awake = column("Awake", right + band + 0.5f);
    SceneObject& asleep = column("Asleep", right + band + 0.5f + 10);
    w.t.step(2);
    EXPECT_FALSE(awake.sleeping()) << "awake with its near edge in the band, it stays awake";
    ASSERT_TRUE(asleep.sleeping());
    camera->setPosition({10, 0, -10});
    w.t.step(2);
    EXPECT_TRUE(asleep.sleeping()) << "asleep with its near edge in the band, it stays asleep";
    EXPECT_FALSE(awake.sleeping());
}

TEST_F(Sleeping, TouchingASleepingTreeFromCodeWakesIt) {
    SceneObject& moved = column("Moved", 60);
    SceneObject& adopted = column("Adopted", 70);
    SceneObject& disabled = column("Disabled", 80);
    w.t.step(2);
    ASSERT_TRUE(moved.sleeping() && adopted.sleeping() && disabled.sleeping());

    moved.setPosition({61, 0, 0});
    EXPECT_FALSE(moved.sleeping()) << "a sleeping tree moved by code is awake at once";
    EXPECT_TRUE(moved.getComponent<core::BoxCollider2D>()->inWorld());

    SceneObject& stranger = w.t.scene().createObject("Stranger");
    stranger.setParent(adopted.find("Sprite"));
    EXPECT_FALSE(adopted.sleeping()) << "re-parenting into a sleeping tree wakes it";
    EXPECT_FALSE(stranger.sleeping());

    disabled.getComponent<SleepOffscreen>()->setEnabled(false);
    EXPECT_FALSE(disabled.sleeping());
    w.t.step(2);
    EXPECT_FALSE(disabled.sleeping()) << "without its SleepOffscreen enabled it stays awake";
    EXPECT_TRUE(moved.sleeping()) << "still far: asleep again at the next frame";
}

// What waking does (the body made again, a bobbing step catching up on the
// time slept) reads where code has just moved the tree, not where it slept.
TEST_F(Sleeping, ASleepingTreeMovedByCodeWakesWhereItWasMovedTo) {
    SceneObject& moved = column("Moved", 60);
    w.t.step(2);
    ASSERT_TRUE(moved.sleeping());
    moved.setPosition({-964, 0, 0});  // moved back with the rest of the world
    EXPECT_FLOAT_EQ(moved.position().x, -964) << "the step that caught up put it back where it slept";
    w.t.step(1);
    EXPECT_FLOAT_EQ(moved.position().x, -964);
}

// A dynamic body far from the camera wakes what it comes near on its way, and
// only that: the ground it moves over is in the physics world when it gets there.
TEST_F(Sleeping, AMovingBodyFarFromTheCameraWakesWhatItComesNear) {
    SceneObject& first = column("First", 230);
    SceneObject& second = column("Second", 300);
    SceneObject& mover = w.t.scene().createObject("Mover");
    mover.setPosition({200, 4.5f, 0});  // just above the columns' bobbing
    auto& body = mover.addComponent<core::Rigidbody2D>();
    body.setGravityScale(0);
    mover.addComponent<core::BoxCollider2D>();
    w.t.step(2);
    ASSERT_TRUE(first.sleeping() && second.sleeping()) << "both far from the camera and from the body";
    body.setVelocity({4, 0});
    int frames = 0;
    while (mover.position().x < 229 && frames < 200) {
        w.t.step(1);
        ++frames;
    }
    ASSERT_LT(frames, 200);
    EXPECT_FALSE(first.sleeping()) << "the body at " << mover.position().x << " came near it";
    EXPECT_TRUE(first.getComponent<core::BoxCollider2D>()->inWorld());
    EXPECT_TRUE(second.sleeping()) << "still far from the body and the camera";
}

TEST_F(Sleeping, WhatNeverSleepsAndWhatGoesAway) {
    SceneObject& carrier = column("Carrier", 50);
    SceneObject& rider = w.t.scene().createObject("Rider", &carrier);
    rider.addComponent<core::Rigidbody2D>().setGravityScale(0);
    rider.addComponent<core::BoxCollider2D>();
    SceneObject& doomed = column("Doomed", 90);
    w.t.step(2);
    EXPECT_FALSE(carrier.sleeping()) << "a tree holding a dynamic body keeps its physics";
    ASSERT_TRUE(doomed.sleeping());

    const std::size_t before = bodies();
    doomed.destroy();
    w.t.step(1);
    EXPECT_EQ(w.t.scene().find("Doomed"), nullptr);
    EXPECT_EQ(bodies(), before);
    EXPECT_EQ(w.system().rendererCount(), 1u) << "the destroyed tree's renderer left the system";
    EXPECT_EQ(w.t->system<core::AnimationSystem>()->size(), 1u);
    EXPECT_EQ(w.t->system<core::OffscreenSleepSystem>()->sleepingCount(), 0u);
}

// Views no level makes but data can: zoomed out a billion units, or a camera
// and a tree beyond where a float's cell number fits an int (x86-64 and arm64
// convert such a float differently). A frame ends, and the view still wakes
// what it reaches.
TEST_F(Sleeping, AViewZoomedFarOutOrPlacedFarAwayEndsItsFrameAndWakesWhatItReaches) {
    SceneObject& far = column("Far", 100);
    SceneObject& yonder = column("Yonder", 3e38f);
    w.t.step(2);
    ASSERT_TRUE(far.sleeping() && yonder.sleeping());

    auto* view = camera->getComponent<core::Camera>();
    view->orthographicSize = 1e9f;
    w.t.step(1);
    EXPECT_FALSE(far.sleeping()) << "inside a view a billion units high";

    view->orthographicSize = 5;
    camera->setPosition({3e38f, 0, -10});
    w.t.step(2);
    EXPECT_FALSE(yonder.sleeping()) << "the camera came to it";
    EXPECT_TRUE(far.sleeping()) << "and left the first one behind";
}

// A level made in one frame and mostly far away: in the next frame its far
// trees leave the physics world together, which past a few hundred new bodies
// pairs them all early, before the frame's step. The contacts told must be
// those of a level too small for that. A crate made touching the ground and
// inside a trigger zone, then lifted by code before any step, touched
// neither: it lands once and enters the zone once. A box made resting on the
// ground inside the zone and left there is told of both once.
TEST(SleepingLevel, BuiltAtOnceItReportsTheSameContactsHoweverManyTreesFallAsleep) {
    using physics_testing::ContactLog;
    struct Outcome {
        std::vector<core::Collision2D> crate, box;
        std::size_t crateTriggers = 0, boxTriggers = 0, zoneTriggers = 0;
        core::Vec2 cratePosition{};
    };
    const auto run = [](int farColumns) {
        core::testing::RenderWorld w;
        core::installPhysics(w.t.engine());
        w.t->types().add<ContactLog>();
        w.t.loadScene(std::string(R"({"objects": [)") + core::testing::cameraObject + "]}");
        w.t.step(1);
        const auto make = [&](const std::string& name, core::Vec2 at, core::Vec2 size) -> SceneObject& {
            SceneObject& o = w.t.scene().createObject(name);
            o.setPosition({at.x, at.y, 0});
            o.addComponent<core::BoxCollider2D>().setSize(size);
            return o;
        };
        make("Ground", {0, -0.5f}, {10, 1});
        SceneObject& zone = make("Zone", {1.5f, 0.5f}, {5, 2});
        zone.getComponent<core::BoxCollider2D>()->setIsTrigger(true);
        const auto& zoneLog = zone.addComponent<ContactLog>();
        const auto logged = [&](SceneObject& o) -> const ContactLog& {
            o.addComponent<core::Rigidbody2D>().setFixedRotation(true);
            return o.addComponent<ContactLog>();
        };
        SceneObject& crate = make("Crate", {0, 0.49f}, {1, 1});
        const auto& crateLog = logged(crate);
        const auto& boxLog = logged(make("Box", {3, 0.49f}, {1, 1}));
        for (int i = 0; i < farColumns; ++i)
            make("Column", {1000 + 3.0f * static_cast<float>(i), 0}, {1, 1}).addComponent<SleepOffscreen>().size = {1, 1};
        crate.setPosition({0, 3, 0});
        w.t.step(90);
        return Outcome{crateLog.collisions, boxLog.collisions, crateLog.triggers.size(), boxLog.triggers.size(),
                       zoneLog.triggers.size(), crate.position().xy()};
    };
    const Outcome small = run(0);
    const Outcome big = run(400);
    for (const Outcome* o : {&small, &big}) {
        SCOPED_TRACE(o == &small ? "small level" : "big level");
        ASSERT_EQ(o->crate.size(), 1u) << "the crate lands once";
        ASSERT_EQ(o->box.size(), 1u);
        EXPECT_EQ(o->crateTriggers, 1u);
        EXPECT_EQ(o->boxTriggers, 1u);
        EXPECT_EQ(o->zoneTriggers, 2u);
    }
    for (const auto& [b, s] : {std::pair{&big.crate[0], &small.crate[0]}, std::pair{&big.box[0], &small.box[0]}}) {
        EXPECT_EQ(b->points, s->points);
        EXPECT_EQ(b->normal, s->normal);
        EXPECT_EQ(b->relativeVelocity, s->relativeVelocity);
    }
    EXPECT_EQ(big.cratePosition, small.cratePosition);
}

}  // namespace
