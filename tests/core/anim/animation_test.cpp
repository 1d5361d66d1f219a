// The Animation component and its system: sampling, playing, stopping,
// queueing, wrap modes, speed, time scale and reaching other components.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/anim/anim_module.h"
#include "core/anim/animated.h"
#include "core/anim/animation.h"
#include "core/anim/animation_system.h"
#include "core/kernel/reflect.h"
#include "core/kernel/component_types.h"
#include "core/kernel/scene_manager.h"
#include "support/test_engine.h"

using core::AnimatedProperty;
using core::Animation;
using core::AnimationClip;
using core::AnimationCurve;
using core::WrapMode;
using testing_support::TestEngine;

namespace {

// A stand-in for a sprite, text or UI rect: something whose alpha and offset clips drive.
class Fader : public core::Component, public core::AnimatedAlpha, public core::AnimatedOffset {
public:
    // This is the name that scene JSON uses for the type. A test that loads such a scene has to
    // add Fader to the engine's types first.
    static void describe(core::TypeBuilder<Fader>& t) { t.name("Fader"); }
    float alpha = 1;
    core::Vec2 offset{};
    // Counts writes, since the value alone cannot show whether the same alpha was written again.
    int alphaWrites = 0;
    float animatedAlpha() const override { return alpha; }
    void setAnimatedAlpha(float a) override {
        alpha = a;
        ++alphaWrites;
    }
    core::Vec2 animatedOffset() const override { return offset; }
    void setAnimatedOffset(core::Vec2 o) override { offset = o; }
};

// position.x from 0 to `to` over `length` seconds.
std::shared_ptr<AnimationClip> ramp(const std::string& name, WrapMode mode, float length = 1, float to = 10) {
    auto clip = std::make_shared<AnimationClip>(name, mode);
    // The empty path means the object that carries the Animation. The last key lies at `length`,
    // so that is also the clip's length, and the pose at time t is to x t / length.
    clip->addCurve("", AnimatedProperty::PositionX, AnimationCurve({{0, 0}, {length, to}}));
    return clip;
}

core::EngineConfig quarterSecondFrames() {
    core::EngineConfig config;
    config.fixedFrameTime = 0.25;  // exact in binary: times and poses compare exactly
    return config;
}

// One object with an Animation; frames of 0.25 s.
struct Animated : ::testing::Test {
    TestEngine t{quarterSecondFrames()};
    // Both pointers are borrowed from the scene, which owns the object and its component. They
    // must not be used once the object has been destroyed.
    core::SceneObject* object = nullptr;
    Animation* anim = nullptr;

    void SetUp() override {
        // The module is installed before the first Animation is added, so the component is created
        // in an engine that already has the animation system.
        core::installAnimation(t.engine());
        object = &t.scene().createObject("Layer");
        anim = &object->addComponent<Animation>();
    }
    float x() const { return object->localPosition().x; }
};

}  // namespace

TEST_F(Animated, SampleAppliesExactlyThePoseAtTheStateTimeWithoutAdvancingIt) {
    auto& state = anim->setDefaultClip(ramp("ramp", WrapMode::Once));
    struct Case {
        WrapMode mode;
        float time, x;
    };
    // The ramp runs from 0 to 10 in 1 s, so x is ten times the wrapped time. Loop at 1.25 poses
    // 0.25, and PingPong at 2.5 has finished a 2 s round trip and poses 0.5. Once past its end is
    // posed at the last key here, because sample() does not carry out the stop and rewind that
    // playing does.
    const Case cases[] = {
        {WrapMode::Once, 0.25f, 2.5f},          {WrapMode::Once, 1, 10},            {WrapMode::Once, -0.5f, 0},
        {WrapMode::Once, 1.5f, 10},             {WrapMode::ClampForever, 3, 10},    {WrapMode::Loop, 0.5f, 5},
        {WrapMode::Loop, 1.25f, 2.5f},          {WrapMode::Loop, -0.25f, 7.5f},     {WrapMode::PingPong, 1.25f, 7.5f},
        {WrapMode::PingPong, 2.5f, 5},          {WrapMode::PingPong, -0.25f, 2.5f},
    };
    for (const auto& c : cases) {
        state.wrapMode = c.mode;
        state.time = c.time;
        // sample() applies enabled states, so this must be set before the call; the check after
        // the loop shows the opposite case.
        state.enabled = true;
        anim->sample();
        EXPECT_FLOAT_EQ(x(), c.x) << "mode " << static_cast<int>(c.mode) << " at t=" << c.time;
        // The time is left unwrapped as well: 2.5 stays 2.5 although the pose is that of 0.5.
        EXPECT_FLOAT_EQ(state.time, c.time) << "sample must not advance time";
    }
    state.enabled = false;
    // The ramp never reaches -1, so a pose applied by mistake would show.
    object->setLocalPosition({-1, 0, 0});
    anim->sample();
    EXPECT_FLOAT_EQ(x(), -1) << "a disabled state applies nothing";
}

TEST_F(Animated, PlayEnablesOneStateStopsAndRewindsTheOthersAndDoesNotRewindAPlayingOne) {
    // Both clips cover 10 units in 2 s, so a frame of 0.25 s moves x by 1.25.
    anim->setDefaultClip(ramp("walk", WrapMode::Loop, 2));
    auto& jump = anim->addClip(ramp("jump", WrapMode::Loop, 2));
    auto* walk = anim->state("walk");
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(anim->state("swim"), nullptr);
    EXPECT_EQ(anim->defaultClip()->name(), "walk");

    EXPECT_TRUE(anim->play());
    t.step(2);
    EXPECT_FLOAT_EQ(walk->time, 0.5f);
    // The state already stands at 0.5. Had this call rewound it, the next frame would give 0.25
    // instead of 0.75.
    EXPECT_TRUE(anim->play("walk"));
    t.step();
    EXPECT_FLOAT_EQ(walk->time, 0.75f) << "playing a clip already playing goes on";

    // Takes effect at once: walk is disabled and rewound before any frame runs. The object stays
    // at 3.75, where walk left it, until jump is applied in the next frame.
    EXPECT_TRUE(anim->play("jump", core::PlayMode::StopAll));
    EXPECT_FALSE(walk->enabled);
    EXPECT_FLOAT_EQ(walk->time, 0) << "a stopped state is rewound";
    EXPECT_FLOAT_EQ(x(), 3.75f) << "stopping leaves the pose";
    t.step();
    EXPECT_TRUE(anim->isPlaying("jump"));
    EXPECT_FALSE(anim->isPlaying("walk"));
    EXPECT_FLOAT_EQ(jump.time, 0.25f);
    EXPECT_FLOAT_EQ(x(), 1.25f);

    // The name is checked before anything is stopped, so jump goes on after the failed call.
    EXPECT_FALSE(anim->play("swim"));
    EXPECT_EQ(t.logCount("cannot play \"swim\""), 1u) << "an unknown clip is logged once per call";
    EXPECT_TRUE(anim->isPlaying("jump")) << "a failed play changes nothing";

    // stop() rewinds the state but writes no pose, so x keeps its 1.25 while the time drops to 0.
    anim->stop("jump");
    EXPECT_FALSE(anim->isPlaying());
    EXPECT_FLOAT_EQ(jump.time, 0);
    EXPECT_FLOAT_EQ(x(), 1.25f);
}

TEST_F(Animated, OnceStopsAtItsEndHoldingTheLastPoseAndPlaysAgainFromTheStart) {
    // Two frames of 0.25 s land exactly on the clip's end at 0.5 s.
    auto& s = anim->setDefaultClip(ramp("hop", WrapMode::Once, 0.5f));
    anim->play();
    t.step();
    EXPECT_TRUE(anim->isPlaying());
    EXPECT_FLOAT_EQ(x(), 5);
    // The end pose must be written before the state is rewound. In the other order x would jump
    // back to 0 in the frame in which the clip finishes.
    t.step();
    EXPECT_FALSE(anim->isPlaying()) << "a Once clip stops at its end";
    EXPECT_FLOAT_EQ(x(), 10) << "and its pose stays at the last key";
    EXPECT_FLOAT_EQ(s.time, 0);
    // A further frame shows that the rewound time of 0 is not applied to the object, since the
    // state is no longer enabled.
    t.step();
    EXPECT_FLOAT_EQ(x(), 10);
    anim->play();
    t.step();
    EXPECT_FLOAT_EQ(x(), 5);
}

TEST_F(Animated, LoopPingPongClampForeverAndNegativeSpeedFollowTheirWrapModes) {
    // A scrolling background: its speed follows the camera's velocity, left is negative.
    auto& loop = anim->setDefaultClip(ramp("scroll", WrapMode::Loop));
    anim->play();
    // One frame takes the time from 0 to -0.25, which is stored as 0.75. While playing, a Loop
    // state keeps its wrapped time, unlike the time that sample() leaves untouched.
    loop.speed = -1;
    t.step();
    EXPECT_FLOAT_EQ(loop.time, 0.75f) << "a loop played backwards wraps to its end";
    EXPECT_FLOAT_EQ(x(), 7.5f);
    loop.speed = 2;
    t.step(3);
    EXPECT_FLOAT_EQ(loop.time, 0.25f) << "0.75 + 3 x 0.5 wraps to 0.25";
    EXPECT_FLOAT_EQ(loop.normalizedTime(), 0.25f);
    EXPECT_TRUE(anim->isPlaying());

    // Five frames bring the time to 1.25, posed as 2 - 1.25 = 0.75. Two frames backwards bring it
    // to 0.75, which has the same pose on the way out, so the time is checked too in order to tell
    // the two sides of the turn apart.
    auto& pingPong = anim->addClip(ramp("sway", WrapMode::PingPong));
    anim->play("sway");
    t.step(5);
    EXPECT_FLOAT_EQ(x(), 7.5f) << "1.25 s into a 1 s ping-pong is on the way back";
    pingPong.speed = -1;
    t.step(2);
    EXPECT_FLOAT_EQ(x(), 7.5f) << "backwards through the turn at the end";
    EXPECT_FLOAT_EQ(pingPong.time, 0.75f);

    // The stored time runs on past the end, to 2 after eight frames, while the pose is held at the
    // last key.
    auto& clamp = anim->addClip(ramp("rise", WrapMode::ClampForever));
    anim->play("rise");
    t.step(8);
    EXPECT_TRUE(anim->isPlaying("rise")) << "ClampForever keeps playing";
    EXPECT_FLOAT_EQ(x(), 10);
    EXPECT_FLOAT_EQ(clamp.time, 2);
}

TEST_F(Animated, ASpeedThatOverflowsTheTimeStartsItOverInsteadOfPosingNaN) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case {
        WrapMode mode;
        float speed;
    };
    // A scrolling background's speed is a setting times the camera's speed:
    // either may be huge or already broken.
    const Case cases[] = {
        {WrapMode::Loop, std::numeric_limits<float>::quiet_NaN()}, {WrapMode::Loop, inf},
        {WrapMode::PingPong, -inf},                                {WrapMode::ClampForever, inf},
        {WrapMode::ClampForever, std::numeric_limits<float>::max()}, {WrapMode::Once, std::numeric_limits<float>::quiet_NaN()},
    };
    auto& state = anim->setDefaultClip(ramp("scroll", WrapMode::Loop));
    for (const auto& c : cases) {
        state.wrapMode = c.mode;
        // Each round starts from a finite time inside the clip, so what a former case left behind
        // does not count.
        state.time = 0.5f;
        anim->play();
        state.speed = c.speed;
        // Infinite and NaN speeds spoil the time in the first frame, but the largest float needs
        // several. A quarter of it is added per frame, so the sum passes the float range at about
        // the fifth frame, well within these eight.
        for (int frame = 1; frame <= 8; ++frame) {
            t.step();
            ASSERT_TRUE(std::isfinite(state.time)) << "mode " << static_cast<int>(c.mode) << " speed " << c.speed
                                                   << " frame " << frame;
            ASSERT_TRUE(std::isfinite(x())) << "mode " << static_cast<int>(c.mode) << " speed " << c.speed;
        }
    }
}

TEST_F(Animated, TimeScaleZeroFreezesAPlayingClip) {
    auto& s = anim->setDefaultClip(ramp("scroll", WrapMode::Loop));
    anim->play();
    t.step();
    // Frames still run, but each advances the clip by 0 s. The state stays enabled, so restoring
    // the scale is enough to go on from 0.25 without another play().
    t->time().setTimeScale(0);
    t.step(4);
    EXPECT_FLOAT_EQ(s.time, 0.25f);
    EXPECT_FLOAT_EQ(x(), 2.5f);
    EXPECT_TRUE(anim->isPlaying());
    t->time().setTimeScale(1);
    t.step();
    EXPECT_FLOAT_EQ(x(), 5);
}

TEST_F(Animated, AStatePreparedAtAnOffsetPlaysOnFromThatTime) {
    auto& s = anim->setDefaultClip(ramp("scroll", WrapMode::Loop));
    const float offset = 0.5f;
    // The state has to be enabled for sample() to apply it, and is disabled again so that play()
    // starts it in the ordinary way. play() does not rewind the clip it starts, so the first frame
    // goes from 0.5 to 0.75.
    s.time = offset;
    s.enabled = true;
    anim->sample();
    s.enabled = false;
    EXPECT_FLOAT_EQ(x(), 5) << "the prepared pose is shown before the first frame";
    anim->play();
    t.step();
    EXPECT_FLOAT_EQ(s.time, offset + 0.25f);
    EXPECT_FLOAT_EQ(x(), 7.5f);
}

TEST_F(Animated, QueuedClipStartsWhenThePlayingOneCompletesAndNotBefore) {
    // The first clip ends at x = 10 and the queued one runs from 0 to -10, so the position shows
    // which of the two was applied last.
    anim->setDefaultClip(ramp("jumpEnd", WrapMode::Once, 0.5f));
    auto& falling = anim->addClip(ramp("falling", WrapMode::Once, 0.5f, -10));
    anim->play();
    // The result tells that the clip was accepted, not that it has started.
    EXPECT_TRUE(anim->playQueued("falling"));
    t.step();
    EXPECT_FALSE(anim->isPlaying("falling")) << "queued while another clip still plays";
    t.step();
    EXPECT_FALSE(anim->isPlaying("jumpEnd"));
    EXPECT_TRUE(anim->isPlaying("falling")) << "starts in the frame the other completes";
    // The queued clip starts at 0 in the frame in which the other ends and is not advanced by that
    // frame. Its first pose is written after the finished clip's last one, which is why x is 0 and
    // not 10.
    EXPECT_FLOAT_EQ(falling.time, 0);
    EXPECT_FLOAT_EQ(x(), 0) << "the started clip's first pose is applied";
    t.step();
    EXPECT_FLOAT_EQ(x(), -5);
}

TEST_F(Animated, QueueingTheSameClipTwicePlaysItTwiceInTurn) {
    anim->setDefaultClip(ramp("a", WrapMode::Once, 0.5f));
    auto& b = anim->addClip(ramp("b", WrapMode::Once, 0.5f));
    anim->play();
    anim->playQueued("b");
    anim->playQueued("b");
    std::vector<std::string> seen;
    for (int i = 0; i < 8; ++i) {
        t.step();
        seen.push_back(anim->isPlaying("a") ? "a" : anim->isPlaying("b") ? "b@" + std::to_string(b.time) : "-");
    }
    const std::vector<std::string> expected = {"a",          "b@0.000000", "b@0.250000", "b@0.000000",
                                               "b@0.250000", "-",          "-",          "-"};
    EXPECT_EQ(seen, expected);
}

TEST_F(Animated, QueueBehindALoopWaitsForeverPlayNowStartsAtOnce) {
    anim->setDefaultClip(ramp("idle", WrapMode::Loop));
    auto& wave = anim->addClip(ramp("wave", WrapMode::Once, 2));
    anim->play();
    anim->playQueued("wave");
    // Twelve frames are 3 s, three full rounds of idle.
    t.step(12);
    EXPECT_FALSE(anim->isPlaying("wave")) << "a looping clip never completes";
    EXPECT_TRUE(anim->isPlaying("idle"));

    // A leftover time shows the difference from play(): play() goes on from a prepared time, while
    // PlayNow has to set it back to 0.
    wave.time = 1;
    EXPECT_TRUE(anim->playQueued("wave", core::QueueMode::PlayNow));
    EXPECT_TRUE(anim->isPlaying("wave"));
    EXPECT_FALSE(anim->isPlaying("idle"));
    EXPECT_FLOAT_EQ(wave.time, 0) << "PlayNow starts a fresh run";
    // An unknown name is refused here as it is by play(), with a false result and one log line.
    EXPECT_FALSE(anim->playQueued("nope"));
    EXPECT_EQ(t.logCount("cannot queue \"nope\""), 1u);
}

TEST_F(Animated, StopAndPlayDropPendingQueuedClips) {
    anim->setDefaultClip(ramp("a", WrapMode::Once, 0.5f));
    anim->addClip(ramp("b", WrapMode::Once, 0.5f));
    anim->play();
    anim->playQueued("b");
    anim->stop();
    t.step(4);
    EXPECT_FALSE(anim->isPlaying());
    anim->play();
    anim->playQueued("b");
    anim->play("a");
    t.step(4);
    EXPECT_FALSE(anim->isPlaying("b")) << "playing a clip takes the layer over, queue included";
}

TEST_F(Animated, RewindResetsTimesWithoutStopping) {
    auto& s = anim->setDefaultClip(ramp("scroll", WrapMode::Loop));
    anim->play();
    t.step(2);
    // Called without a clip name after half a second of playing. The state stays enabled, so
    // playback carries on from 0.
    anim->rewind();
    EXPECT_FLOAT_EQ(s.time, 0);
    EXPECT_TRUE(anim->isPlaying());
}

TEST_F(Animated, TheSystemAdvancesOnlyActiveEnabledAnimations) {
    auto* system = t->system<core::AnimationSystem>();
    ASSERT_NE(system, nullptr);
    // A length of 10 s keeps the time from wrapping in this test, so it shows directly how many
    // frames advanced the clip.
    auto& s = anim->setDefaultClip(ramp("scroll", WrapMode::Loop, 10));
    anim->play();
    EXPECT_EQ(system->size(), 1u);
    // Disabling takes the component out of the system at once, without waiting for a frame.
    anim->setEnabled(false);
    EXPECT_EQ(system->size(), 0u);
    t.step(2);
    EXPECT_FLOAT_EQ(s.time, 0) << "a disabled component stands still";
    anim->setEnabled(true);
    object->setActive(false);
    t.step(2);
    EXPECT_FLOAT_EQ(s.time, 0) << "so does one on an inactive object";
    object->setActive(true);
    t.step();
    // One frame's worth of time: the four frames spent disabled or inactive are not made up for.
    EXPECT_FLOAT_EQ(s.time, 0.25f);
    // The destruction has been carried out by the end of the next frame, which is why the size is
    // read after a step. From then on neither object nor anim may be used.
    object->destroy();
    t.step();
    EXPECT_EQ(system->size(), 0u) << "a destroyed component leaves the system";
}

TEST_F(Animated, AlphaAndOffsetCurvesReachComponentsThatImplementThem) {
    auto& text = t.scene().createObject("Text", object);
    auto& fader = text.addComponent<Fader>();
    // The path to this object resolves, but no component on it takes an alpha, so its curve lacks
    // a target in a different way from the curve for Missing/Child.
    auto& bare = t.scene().createObject("Bare", object);  // has nothing alpha-bearing
    auto clip = std::make_shared<AnimationClip>("fade", WrapMode::Once);
    // Curve paths are relative to the object with the Animation, with names separated by slashes.
    // After one frame the time is 0.25, so alpha is 1 - 0.25 = 0.75, offset.y is 40 x 0.25 = 10,
    // rotation is 90 x 0.25 = 22.5 and scale.x is 1 + 2 x 0.25 = 1.5.
    clip->addCurve("Text", AnimatedProperty::Alpha, AnimationCurve({{0, 1}, {1, 0}}));
    clip->addCurve("Text", AnimatedProperty::OffsetY, AnimationCurve({{0, 0}, {1, 40}}));
    clip->addCurve("Missing/Child", AnimatedProperty::PositionY, AnimationCurve({{0, 3}, {1, 4}}));
    clip->addCurve("Bare", AnimatedProperty::Alpha, AnimationCurve({{0, 1}, {1, 0}}));
    clip->addCurve("", AnimatedProperty::Rotation, AnimationCurve({{0, 0}, {1, 90}}));
    clip->addCurve("Text", AnimatedProperty::ScaleX, AnimationCurve({{0, 1}, {1, 3}}));
    anim->setDefaultClip(clip);
    // Counted just before playing, so lines logged while the scene was set up do not matter.
    const std::size_t linesBefore = t.logLines().size();
    anim->play();
    t.step();
    EXPECT_FLOAT_EQ(fader.alpha, 0.75f);
    EXPECT_FLOAT_EQ(fader.offset.y, 10);
    EXPECT_FLOAT_EQ(fader.offset.x, 0) << "offset.y leaves x alone";
    EXPECT_FLOAT_EQ(object->localRotation(), 22.5f);
    EXPECT_FLOAT_EQ(text.localScale().x, 1.5f);
    EXPECT_FLOAT_EQ(bare.localPosition().y, 0);
    EXPECT_EQ(t.logLines().size(), linesBefore) << "a curve without a target is skipped silently";

    const int writes = fader.alphaWrites;
    // With the time scale at 0 the frames still run but the clip's time, and so its pose, stays
    // the same.
    t->time().setTimeScale(0);
    t.step(3);
    EXPECT_EQ(fader.alphaWrites, writes) << "an unchanged pose is not written again";
}

TEST(AnimationScene, ClipsComeFromFilesAndPlayAutomaticallyWhenEnabled) {
    core::EngineConfig config = quarterSecondFrames();
    config.dataRoot = PL_TEST_DATA;
    TestEngine t(std::move(config));
    core::installAnimation(t.engine());
    // The scene below names Fader as a component type, so it must be known before the scene is
    // loaded.
    t->types().add<Fader>();
    // Background leaves out playAutomatically and starts by itself, so that is the default. Still
    // turns it off and names the same clip in both clip and clips.
    t.loadScene(R"({"objects": [
      {"name": "Background", "components": [{"type": "Animation", "clip": "scroll"}],
       "children": [{"name": "Text", "components": [{"type": "Fader"}]}]},
      {"name": "Still", "components": [{"type": "Animation", "clip": "scroll", "clips": ["scroll"],
                                         "playAutomatically": false, "animatePhysics": true}]}
    ]})");
    auto* bg = t.object("Background").getComponent<Animation>();
    auto* still = t.object("Still").getComponent<Animation>();
    ASSERT_TRUE(bg && still);
    EXPECT_TRUE(bg->isPlaying("scroll"));
    EXPECT_FALSE(still->isPlaying());
    EXPECT_EQ(still->states().size(), 1u) << "the default clip listed in clips makes one state";

    // The way a game starts a layer at its own point of the cycle.
    auto* s = bg->state(bg->defaultClip()->name());
    ASSERT_NE(s, nullptr);
    // The clip is already playing from the load, so it is disabled after sampling and started
    // again. play() keeps the time of 0.5, and one frame later it is 0.75, giving x = 7.5.
    s->time = 0.5f;
    s->enabled = true;
    bg->sample();
    s->enabled = false;
    bg->play();
    t.step();
    EXPECT_FLOAT_EQ(t.object("Background").localPosition().x, 7.5f);
    // The alpha curve ends at 0 before this time, and a curve holds its last key's value after its
    // end.
    EXPECT_FLOAT_EQ(t.object("Background/Text").getComponent<Fader>()->alpha, 0) << "past the alpha curve's end";
}

TEST(AnimationScene, NamedMessagesDriveTheComponent) {
    TestEngine t(quarterSecondFrames());
    core::installAnimation(t.engine());
    auto& o = t.scene().createObject("Label");
    auto& anim = o.addComponent<Animation>();
    anim.setDefaultClip(ramp("pop", WrapMode::Loop));
    anim.addClip(ramp("shake", WrapMode::Loop));
    // Messages act during the call, so no frame is needed between sending and checking. Play
    // carries no value and starts the default clip, while PlayClip takes the clip's name as a
    // string value.
    o.sendMessage("Play");
    EXPECT_TRUE(anim.isPlaying("pop"));
    o.sendMessage("PlayClip", core::Value(std::string("shake")));
    EXPECT_TRUE(anim.isPlaying("shake"));
    o.sendMessage("Stop");
    EXPECT_FALSE(anim.isPlaying());
}

TEST(AnimationScene, ABrokenClipFileFailsTheSceneNamingBothFiles) {
    core::EngineConfig config;
    config.dataRoot = PL_TEST_DATA;
    TestEngine t(std::move(config));
    core::installAnimation(t.engine());
    // Goes through the scene manager directly, because its result tells whether the load failed
    // and the errors are read from it afterwards.
    EXPECT_FALSE(t->scenes().loadFromJson(
        "Level", R"({"objects": [{"name": "A", "components": [{"type": "Animation", "clip": "broken_keys"}]}]})"));
    std::string all;
    // The errors are joined so that the checks do not depend on how many entries there are or in
    // which one the text stands.
    for (const auto& e : t->scenes().lastErrors()) all += e + "\n";
    EXPECT_NE(all.find("/objects/0/components/0/clip"), std::string::npos) << all;
    // The message carries two places: the clip field in the scene, and the second element of the
    // second key in the clip file.
    EXPECT_NE(all.find("broken_keys.json: /curves/0/keys/1/1: expected a number"), std::string::npos) << all;
}
