// Particle effects: emission, motion, death, freezing at time scale 0, their
// own random stream, world-space particles and drawing on a sorting layer.
#include "core/render/particle_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include <nlohmann/json.hpp>

#include "core/render/particle_simulator.h"
#include "core/kernel/templates.h"
#include "render_world_support.h"

namespace core {
namespace {

using testing::black;
using testing::blue;
using testing::cameraObject;
using testing::green;
using testing::pixelNear;
using testing::red;
using testing::RenderWorld;

// An emitter at the origin sending 5 particles to the right at 1 unit/s,
// each living exactly half a second; `settings` (a JSON object) overrides
// those, `more` adds objects to the scene.
std::string effectScene(const std::string& settings = "{}", const std::string& more = "") {
    // Lifetime, speed and size are ranges from lowest to highest; equal ends give each particle
    // the same value, so the tests can work out exact positions and times of death.
    nlohmann::json effect = {{"type", "ParticleSystem"}, {"burst", 5},       {"duration", 0},
                             {"lifetime", {0.5, 0.5}},   {"speed", {1, 1}},  {"size", {0.2, 0.2}},
                             {"direction", 0},           {"spread", 0},      {"startColor", {1, 0, 0, 1}},
                             {"endColor", {1, 0, 0, 1}}};
    // Replaces whole top-level keys: {"lifetime": [2, 2]} swaps the complete range and leaves the
    // other settings alone.
    effect.update(nlohmann::json::parse(settings));
    const nlohmann::json fx = {{"name", "Fx"}, {"components", nlohmann::json::array({effect})}};
    // `more` is pasted in right after the effect, so text passed there has to begin with its own
    // comma.
    return std::string(R"({"objects": [)") + cameraObject + "," + fx.dump() + more + "]}";
}

// Gives each test its own world and a pointer to the effect on the object "Fx". The scene owns the
// effect and `fx` only borrows it, so load() fetches it again each time; a test may call load()
// twice to start over with other settings.
class Particles : public ::testing::Test {
protected:
    void load(const std::string& scene) {
        w.t.loadScene(scene);
        fx = w.t.object("Fx").getComponent<ParticleSystem>();
        ASSERT_NE(fx, nullptr);
    }
    RenderWorld w;
    ParticleSystem* fx = nullptr;
};

TEST_F(Particles, PlaySendsOutTheBurstWhichMovesAndDiesAfterItsLifetime) {
    load(effectScene());
    EXPECT_FALSE(fx->isPlaying()) << "playOnAwake is off by default";
    fx->play();
    // The burst is out as soon as play() returns, before any step.
    ASSERT_EQ(fx->particleCount(), 5u);
    EXPECT_TRUE(fx->isPlaying());
    EXPECT_FALSE(fx->isEmitting()) << "a duration of 0: the burst alone";
    w.t.step(6);  // 0.1 s
    for (const Particle& p : fx->particles()) {
        EXPECT_NEAR(p.position.x, 0.1f, 1e-4f);
        EXPECT_NEAR(p.position.y, 0, 1e-6f);
    }
    // Steps are 1/60 s, so 29 of them make 0.483 s and the 31 reached below 0.517 s. Frame 30
    // falls exactly on the lifetime of 0.5 s, where rounding could decide, so it is not checked.
    w.t.step(23);  // 29 frames: just under half a second
    EXPECT_EQ(fx->particleCount(), 5u);
    w.t.step(2);
    EXPECT_EQ(fx->particleCount(), 0u);
    EXPECT_FALSE(fx->isPlaying());
}

TEST_F(Particles, GravityBendsThePathDownwards) {
    load(effectScene(R"({"gravity": 6})"));
    fx->play();
    w.t.step(15);  // 0.25 s
    ASSERT_EQ(fx->particleCount(), 5u);
    const Particle& p = fx->particles().front();
    // 6 units/s² over 0.25 s gives -1.5.
    EXPECT_NEAR(p.velocity.y, -1.5f, 1e-4f);
    // Kept loose because the exact drop depends on how a step adds up speed and position: the
    // formula gives 0.1875, sums over 15 frames give 0.175 or 0.2.
    EXPECT_LT(p.position.y, -0.1f);
    EXPECT_NEAR(p.position.x, 0.25f, 1e-4f);
}

TEST_F(Particles, StandStillAtTimeScaleZero) {
    load(effectScene());
    fx->play();
    w.t.step(3);
    // A copy, since the effect's own list changes with later steps.
    const std::vector<Particle> before = fx->particles();
    w.t->time().setTimeScale(0);
    // Two seconds of frames, four times the lifetime: if any time reached the particles, they
    // would be gone.
    w.t.step(120);
    ASSERT_EQ(fx->particleCount(), before.size()) << "nobody ages";
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(fx->particles()[i].position, before[i].position);
        EXPECT_EQ(fx->particles()[i].age, before[i].age);
    }
    w.t->time().setTimeScale(1);
    w.t.step(1);
    EXPECT_GT(fx->particles().front().position.x, before.front().position.x);
}

TEST_F(Particles, LiveInWorldSpaceWhenTheEmitterMoves) {
    load(effectScene(R"({"speed": [0, 0]})"));
    fx->play();
    // Moved after the burst went out: the particles already in the air must not follow, and only
    // the next burst starts from the new place.
    w.t.object("Fx").setPosition({4, 2, 0});
    w.t.step(2);
    for (const Particle& p : fx->particles()) EXPECT_EQ(p.position, (Vec2{0, 0}));
    fx->play();
    EXPECT_EQ(fx->particleCount(), 10u) << "a second play adds a burst; the first lives on";
    // New particles go to the end of the list, so back() is one of the second burst.
    EXPECT_EQ(fx->particles().back().position, (Vec2{4, 2}));
}

TEST_F(Particles, RateLoopStopAndClear) {
    // 60 a second for half a second on top of a burst of 5, each living 2 s.
    load(effectScene(R"({"rate": 60, "duration": 0.5, "lifetime": [2, 2]})"));
    fx->play();
    w.t.step(40);
    // 60 a second for 0.5 s is 30, plus the burst of 5 makes 35; the last frame of the duration
    // may add or drop one. After 40 frames, 0.67 s, none has reached its 2 s lifetime.
    EXPECT_NEAR(static_cast<double>(fx->particleCount()), 35, 1);
    EXPECT_FALSE(fx->isEmitting());

    load(effectScene(R"({"duration": 0.25, "loop": true, "lifetime": [2, 2]})"));
    fx->play();
    // A cycle of 0.25 s is 15 frames, so bursts leave at the start and near frames 15 and 30: 3 *
    // 5 = 15 particles.
    w.t.step(35);  // past two cycle ends, well before the third
    EXPECT_EQ(fx->particleCount(), 15u) << "each cycle sends the burst again";
    EXPECT_TRUE(fx->isEmitting());
    fx->stop();
    // Long enough for two more cycles had the loop gone on, and at 66 frames in total still short
    // of the 120 a particle lives.
    w.t.step(31);
    EXPECT_EQ(fx->particleCount(), 15u) << "stopped: no more, the live ones live on";
    // isPlaying() holds while particles live, even after stop(); clear() removes them and so ends
    // it at once.
    EXPECT_TRUE(fx->isPlaying());
    fx->clear();
    EXPECT_EQ(fx->particleCount(), 0u);
    EXPECT_FALSE(fx->isPlaying());
}

TEST_F(Particles, MaxParticlesCapsEmission) {
    load(effectScene(R"({"burst": 50, "maxParticles": 8})"));
    fx->play();
    EXPECT_EQ(fx->particleCount(), 8u);
}

TEST_F(Particles, PlayOnAwakePlaysWhenEnabledAndAnInactiveEffectStandsStill) {
    load(effectScene(R"({"playOnAwake": true})"));
    // Loading the scene already plays the effect; no step has run, which is why the age below is
    // exactly 0.
    EXPECT_EQ(fx->particleCount(), 5u);
    w.t.object("Fx").setActive(false);
    w.t.step(60);
    EXPECT_EQ(fx->particles().front().age, 0) << "inactive: not advanced";
    // An inactive effect leaves the simulator's list but keeps its particles, frozen.
    EXPECT_EQ(w.t->system<ParticleSimulator>()->size(), 0u);
    w.t.object("Fx").setActive(true);
    // The 5 kept ones and a new burst of 5.
    EXPECT_EQ(fx->particleCount(), 10u) << "enabled again: plays again";
}

// Once a play has ended and its last particle died, the stop action runs;
// until then (and for a play started again meanwhile) the effect lives on.
TEST_F(Particles, StopActionRunsOnceThePlayHasEndedAndItsParticlesDied) {
    struct Case {
        const char* action;
        bool enabledAfter;
        bool objectAfter;
    };
    for (const Case& c : {Case{"None", true, true}, Case{"Disable", false, true}, Case{"Destroy", false, false}}) {
        SCOPED_TRACE(c.action);
        RenderWorld world;
        world.t.loadScene(effectScene(std::string(R"({"stopAction": ")") + c.action + R"("})"));
        // The reference turns false once the object is destroyed. `effect` is a bare pointer into
        // that object, so after the last steps it is read only if `object` still holds.
        ObjectRef object = world.t.object("Fx");
        auto* effect = object->getComponent<ParticleSystem>();
        world.t.step(60);
        EXPECT_TRUE(object && effect->enabled()) << "never played: nothing has ended";
        effect->play();
        // Counted from the first play, its particles die at frame 30 and those of the second, sent
        // at frame 20, at frame 50. Frame 40 therefore falls between the two deaths, where the
        // action must still wait, and frame 60 after both.
        world.t.step(20);
        effect->play();  // a second play before the first one's particles died
        world.t.step(20);
        ASSERT_TRUE(object) << "the second play's particles still live";
        EXPECT_TRUE(effect->enabled());
        world.t.step(20);
        EXPECT_EQ(bool(object), c.objectAfter);
        if (object) {
            EXPECT_EQ(effect->enabled(), c.enabledAfter);
        }
        // The simulator lists an effect for as long as it is enabled, even with nothing left to
        // move, so only "None" leaves one behind.
        EXPECT_EQ(world.t->system<ParticleSimulator>()->size(), c.enabledAfter ? 1u : 0u);
    }
}

TEST(ParticleStopAction, SpentCopiesOfADestroyingEffectLeaveTheSimulatorAndTheScene) {
    RenderWorld w;
    w.t.addTemplate("Sparkle", R"({"name": "Sparkle", "components": [{"type": "ParticleSystem", "playOnAwake": true,
                                   "burst": 4, "duration": 0, "lifetime": [0.2, 0.5], "stopAction": "Destroy"}]})");
    w.t.loadScene(R"({"objects": []})");
    w.t.step();
    // Taken after one step, as the number the scene has to come back to once the copies are gone.
    const std::size_t before = w.t.scene().objectCount();
    auto sparkle = w.t->templates().find("Sparkle");
    ASSERT_TRUE(sparkle);
    std::vector<ObjectRef> copies;
    for (int i = 0; i < 50; ++i) {
        copies.emplace_back(w.t.scene().instantiate(*sparkle, {float(i), 0, 0}));
        if (i % 10 == 0) w.t.step();  // spawned over several frames, as pickups are
    }
    // The oldest copy has seen five steps by now, and the shortest lifetime of 0.2 s is 12, so
    // none can have ended yet.
    EXPECT_EQ(w.t->system<ParticleSimulator>()->size(), 50u);
    // 0.5 s is 30 frames; one more lets the last particles die and their objects be removed.
    w.t.step(31);  // past the longest lifetime of the last copy
    EXPECT_EQ(w.t->system<ParticleSimulator>()->size(), 0u);
    EXPECT_EQ(w.t.scene().objectCount(), before);
    for (const ObjectRef& c : copies) EXPECT_FALSE(c);
}

TEST_F(Particles, RangesAndSpreadVaryEachParticle) {
    load(effectScene(R"({"burst": 20, "spread": 360, "speed": [1, 3], "lifetime": [0.2, 0.4], "size": [0.1, 0.3]})"));
    fx->play();
    std::set<float> angles, lifetimes;
    for (const Particle& p : fx->particles()) {
        // Speed is not stored as such but worked out again from the velocity, hence the small
        // tolerance that lifetime and size do without.
        const float s = std::hypot(p.velocity.x, p.velocity.y);
        EXPECT_GE(s, 1 - 1e-4f);
        EXPECT_LE(s, 3 + 1e-4f);
        EXPECT_GE(p.lifetime, 0.2f);
        EXPECT_LE(p.lifetime, 0.4f);
        EXPECT_GE(p.size, 0.1f);
        EXPECT_LE(p.size, 0.3f);
        angles.insert(std::atan2(p.velocity.y, p.velocity.x));
        lifetimes.insert(p.lifetime);
    }
    // If one random value served the whole burst, the set would hold a single entry. Asking for
    // more than 15 of 20 leaves room for a few equal ones.
    EXPECT_GT(angles.size(), 15u);
    EXPECT_GT(lifetimes.size(), 15u);
}

// Runs a short game that draws from the engine's generator each frame, with
// or without an effect playing, and returns the generator's next value.
std::uint32_t nextEngineRandomAfterRun(bool withEffect) {
    EngineConfig config;
    config.seed = 1234;
    RenderWorld w(std::move(config));
    w.t.loadScene(effectScene(R"({"burst": 30, "spread": 360, "rate": 100, "lifetime": [0.1, 0.3], "duration": 1})"));
    auto* fx = w.t.object("Fx").getComponent<ParticleSystem>();
    for (int frame = 0; frame < 30; ++frame) {
        // Plays at frames 0, 10 and 20 mix the effect's random draws in between the game's own.
        if (withEffect && frame % 10 == 0) fx->play();
        w.t->random().next();
        w.t.step();
    }
    // Makes sure the effect really sent out particles; otherwise equal results would prove
    // nothing.
    if (withEffect) {
        EXPECT_GT(fx->particleCount(), 0u);
    }
    return w.t->random().next();
}

TEST(ParticleRandom, EffectsNeverDrawFromTheEnginesGenerator) {
    // A single extra draw by the effect would shift the engine's sequence and change the value
    // that follows.
    EXPECT_EQ(nextEngineRandomAfterRun(true), nextEngineRandomAfterRun(false));
}

TEST(ParticleRandom, TheSameSeedGivesTheSameParticles) {
    auto firstVelocity = [](std::uint32_t seed) {
        EngineConfig config;
        config.seed = seed;
        // A new world for each call, so that the seed is the only thing that differs between runs.
        RenderWorld w(std::move(config));
        w.t.loadScene(effectScene(R"({"spread": 360, "speed": [1, 3]})"));
        auto* fx = w.t.object("Fx").getComponent<ParticleSystem>();
        fx->play();
        return fx->particles().front().velocity;
    };
    EXPECT_EQ(firstVelocity(7), firstVelocity(7));
    EXPECT_NE(firstVelocity(7), firstVelocity(8));
}

TEST_F(Particles, DrawOnTheirSortingLayerWithColourOverLife) {
    // A still particle 2 units across at the origin, red to blue over one second,
    // and a green sprite under it on the default layer.
    load(effectScene(R"({"burst": 1, "speed": [0, 0], "size": [2, 2], "lifetime": [1, 1],
                         "endColor": [0, 0, 1, 1], "orderInLayer": -5})",
                     R"(, {"name": "Box", "components": [{"type": "SpriteRenderer", "size": [4, 4],
                                                          "color": [0, 1, 0, 1]}]})"));
    fx->play();
    EXPECT_TRUE(pixelNear(w.frame(), 100, 50, green)) << "order -5 on Default: under the sprite";
    // The layer is compared before the order within it: -5 on a layer in front still covers the
    // sprite on Default.
    fx->renderer().sortingLayer = "RenderInFront";
    Image f = w.frame();
    EXPECT_TRUE(pixelNear(f, 100, 50, red)) << "in front, at the start of its life";
    // 12 pixels above the centre is past the edge of the 2-unit particle but still on the 4-unit
    // sprite.
    EXPECT_TRUE(pixelNear(f, 100, 38, green)) << "outside the particle";
    // 30 frames are half of the one-second life, so red and blue have met in the middle at about
    // 128 each.
    w.t.step(30);
    EXPECT_TRUE(pixelNear(w.frame(), 100, 50, {128, 0, 128, 255}, 5)) << "half-way through its life";
    EXPECT_EQ(fx->bounds(), (Bounds{{-1, -1}, {1, 1}}));
}

TEST_F(Particles, RectShapeAndOffScreenParticlesCostNoDraw) {
    load(effectScene(R"({"burst": 3, "speed": [0, 0], "size": [2, 2], "shape": "Rect"})"));
    fx->play();
    Image f = w.frame();
    // 9 pixels left of and above the centre is about 12.7 away on the diagonal, beyond the reach
    // of the default shape at this size; only a square covers it.
    EXPECT_TRUE(pixelNear(f, 91, 41, red)) << "square corner";
    EXPECT_EQ(w.drawCallsOfOneFrame(), 4) << "the clear and three particles";
    // Needed before the move: live particles keep their place in the world and would still be
    // drawn in view.
    fx->clear();
    w.t.object("Fx").setPosition({100, 0, 0});
    fx->play();
    EXPECT_EQ(w.drawCallsOfOneFrame(), 1) << "only the clear";
    f = w.frame();
    EXPECT_TRUE(pixelNear(f, 100, 50, black));
}

}  // namespace
}  // namespace core
