// The character on the test play scene: the charged jump, its pitches, the
// ignored starts, death and revival, and the rescale routine.
#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "core/kernel/reflect.h"
#include "play/play_test_scene.h"

using play_testing::PlayerTestAccess;
using play_testing::PlayScene;
using play_testing::str;

namespace {

// The test scene, running, with the character standing on the first column.
void landOnFirstColumn(PlayScene& s) {
    // The first step runs the set-up, which ends paused, so unpause() has to come after it. It
    // toggles, so calling it twice here would leave the scene paused and the character hanging.
    s.load();
    s.t.step();
    s.unpause();
    // A fatal assertion returns only from the function it is in: after a failure here the calling
    // test still runs on.
    ASSERT_GT(s.stepUntil([&] { return PlayerTestAccess::isLanded(s.hero()); }, 120), 0)
        << "the character never landed on the first column; at " << str(s.heroObject().position());
    s.t.step(10);  // settle
}

// True whenever the character is not landed, so also before its first landing. It means a jump
// only after landOnFirstColumn().
bool launched(PlayScene& s) { return !PlayerTestAccess::isLanded(s.hero()); }

TEST(PlayerJump, AutoJumpLaunchesOnTheFrameAfterTheChargeIsFull) {
    PlayScene s;
    landOnFirstColumn(s);
    EXPECT_EQ(s.hero().object().parent(), s.columns()[0]) << "the first column carries the character";
    EXPECT_EQ(s.t->scene().findRoot("PowerBar")->activeSelf(), false);

    s.t.press("Jump");
    s.t.step();
    ASSERT_TRUE(s.powerBar().activeSelf()) << "a charge shows the power bar";
    EXPECT_EQ(s.powerBar().position(), s.heroObject().position()) << "placed on the character";
    EXPECT_EQ(s.played("startJump"), 1u);

    bool wasFull = false;
    // Starts at 1 because the step after the press was already a frame of charging.
    int frames = 1;
    while (!launched(s) && frames < 120) {
        // Read before the step, so the charge, the bar and the pitch are all of the same frame. A
        // charge of 10 must show a fill of 0.5 and a pitch of 1.3.
        const float charge = PlayerTestAccess::jumpPower(s.hero());
        // wasFull still holds the previous frame's answer at this point; if it is true, a whole
        // frame has passed with a full charge and no launch.
        EXPECT_FALSE(wasFull) << "a full charge with auto jump must launch on the next frame";
        EXPECT_NEAR(s.fill(), charge / 20, 1e-6) << "the power bar shows the charge";
        EXPECT_NEAR(s.sound().getPitch(), 0.3f + 0.1f * charge, 1e-5) << "pitch while charging, at " << charge;
        wasFull = charge >= 20;
        s.t.step();
        ++frames;
    }
    ASSERT_TRUE(launched(s));
    EXPECT_TRUE(wasFull) << "launched before the charge was full";
    // 20 / 30 of a second is 40 frames; the tolerance of 0.05 s accepts 38 to 43.
    EXPECT_NEAR(frames / 60.0, 0.67, 0.05) << "about 20 / 30 seconds of charging";

    const core::Vec2 v = s.heroBody().velocity();
    EXPECT_EQ(v.x, 4.0f) << str(v);
    EXPECT_GE(v.y, 20.0f) << str(v);
    // The charge grows by 30 a second, 0.5 a frame at 60 frames a second, so it can pass 20 by up
    // to 0.5. The last 1e-4 is for rounding in the sum.
    EXPECT_LE(v.y, 20.5f + 1e-4f) << "at most one frame's increment over the full charge: " << str(v);
    EXPECT_NEAR(s.sound().getPitch(), 0.6f + 0.05f * v.y, 1e-5) << "launch pitch";
    EXPECT_FALSE(s.powerBar().activeSelf());
    EXPECT_EQ(s.hero().object().parent(), nullptr) << "the launch leaves the column";
    EXPECT_EQ(s.played("endJump"), 1u);
    EXPECT_TRUE(s.heroObject().getComponent<core::Animation>()->isPlaying("heroJumpEnd"));

    // Releasing after an auto launch does nothing: the flight goes on.
    s.t.step(5);
    s.t.release("Jump");
    s.t.step();
    // Gravity has slowed the rise for six frames by now, while another launch would have set the
    // upward speed anew.
    EXPECT_LT(s.heroBody().velocity().y, v.y - 1) << "a release after the launch must not launch again";
    EXPECT_EQ(s.played("endJump"), 1u);
}

// The charge fills whatever "Base/FillAmount" leads to now, also when the bar
// changes under a charge under way without the character moving.
TEST(PlayerJump, TheChargeFillsTheBarsFillAmountEvenWhenTheBarChanges) {
    // Each change gets the bar's "Base" and its present fill object, and returns the object that
    // has to show the charge from then on.
    struct Case {
        const char* name;
        std::function<core::SceneObject&(PlayScene&, core::SceneObject& base, core::SceneObject& old)> change;
    };
    const Case cases[] = {
        {"renamed",
         [](PlayScene&, core::SceneObject& base, core::SceneObject& old) -> core::SceneObject& {
             core::SceneObject& spare = *base.find("Spare");
             // The old object gives up the name first, so "Base" does not hold two children called
             // "FillAmount" and the lookup has one answer.
             old.setName("Spent");
             spare.setName("FillAmount");
             return spare;
         }},
        {"destroyed and made anew",
         [](PlayScene& s, core::SceneObject& base, core::SceneObject& old) -> core::SceneObject& {
             old.destroy();
             // A frame passes between removal and replacement, so the charge has to carry on
             // before the new object exists.
             s.t.step();
             core::SceneObject& made = s.t.scene().createObject("FillAmount", &base);
             made.addComponent<core::UIImage>();
             return made;
         }},
        {"moved in from elsewhere",
         [](PlayScene& s, core::SceneObject& base, core::SceneObject& old) -> core::SceneObject& {
             core::SceneObject& other = s.t.scene().createObject("FillAmount");
             other.addComponent<core::UIImage>();
             // The old object lives on outside the bar under its old name, so the check at the end
             // can tell whether the charge still writes to it.
             old.setParent(nullptr);
             other.setParent(&base);
             return other;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayScene s;
        landOnFirstColumn(s);
        core::SceneObject& base = *s.powerBar().find("Base");
        // Made in every case, though only the renaming uses it, so that all cases start from the
        // same bar. It needs its own image to be able to take over the fill.
        s.t.scene().createObject("Spare", &base).addComponent<core::UIImage>();
        core::SceneObject& old = *base.find("FillAmount");
        s.t.press("Jump");
        // At about 0.5 a frame this gives a charge near 2.5, and the few frames that follow keep
        // it far below 20, so no launch cuts the case short.
        s.t.step(5);
        ASSERT_FALSE(launched(s));
        ASSERT_GT(s.fill(), 0);
        // One case destroys the object, so from here on it is reached through this reference,
        // which tests false once the object is gone. The plain reference "old" must not be used
        // after the change.
        core::ObjectRef oldRef = old;
        core::SceneObject& now = c.change(s, base, old);
        // Taken before the charge grows further, so a later write to the old image would show as a
        // difference.
        const float oldFill = oldRef ? oldRef->getComponent<core::UIImage>()->fillAmount : 0;
        s.t.step(3);
        ASSERT_FALSE(launched(s));
        const float charge = PlayerTestAccess::jumpPower(s.hero());
        EXPECT_EQ(base.find("FillAmount"), &now);
        EXPECT_NEAR(now.getComponent<core::UIImage>()->fillAmount, charge / 20, 1e-6);
        if (oldRef) {
            EXPECT_EQ(oldRef->getComponent<core::UIImage>()->fillAmount, oldFill) << "no longer the bar's fill";
        }
    }
}

TEST(PlayerJump, WithoutAutoJumpTheFullChargeWaitsForTheRelease) {
    PlayScene s;
    landOnFirstColumn(s);
    // Has to be set before the press, since the start message carries the flag to the character.
    s.controller().playerAutoJump = false;
    s.t.press("Jump");
    // 90 frames are 1.5 seconds, over twice the 40 or so that fill the charge, so the bounds below
    // apply to a charge that has been waiting full for a while.
    s.t.step(90);
    const float charge = PlayerTestAccess::jumpPower(s.hero());
    EXPECT_FALSE(launched(s)) << "no launch without the release";
    EXPECT_GE(charge, 20.0f);
    EXPECT_LE(charge, 20.5f + 1e-4f) << "the charge stops growing once full";
    EXPECT_NEAR(s.heroBody().velocity().x, 0.0f, 1e-3f);
    EXPECT_TRUE(s.heroObject().getComponent<core::Animation>()->isPlaying("heroFullPower"));

    s.t.release("Jump");
    s.t.step();
    ASSERT_TRUE(launched(s));
    // Compared exactly: the charge read before the release becomes the upward speed as it is, so
    // the frame of the release must not add to it.
    EXPECT_EQ(s.heroBody().velocity(), (core::Vec2{4, charge})) << str(s.heroBody().velocity());
}

// arrange brings the scene into a state in which a start is ignored; flagStored says whether the
// flag sent with that start is kept all the same.
struct IgnoredStartCase {
    const char* name;
    std::function<void(PlayScene&)> arrange;
    bool flagStored;
};

// gtest finds this by argument-dependent lookup and prints the name in place of the raw bytes of
// the struct.
void PrintTo(const IgnoredStartCase& k, std::ostream* os) { *os << k.name; }

class PlayerIgnoredStart : public ::testing::TestWithParam<IgnoredStartCase> {};

// "StartJump" starts nothing unless landed and alive; in the air it still
// keeps the auto-jump flag for the next charge, dead it does not.
TEST_P(PlayerIgnoredStart, StartsNoCharge) {
    PlayScene s;
    GetParam().arrange(s);
    const bool autoBefore = PlayerTestAccess::autoJump(s.hero());
    // The message below carries false, so only a flag that was true before can show whether it was
    // stored.
    ASSERT_TRUE(autoBefore);
    const bool barBefore = s.powerBar().activeSelf();
    s.heroObject().sendMessage("StartJump", core::Value(false));
    EXPECT_FALSE(PlayerTestAccess::startJump(s.hero())) << "no charge started";
    EXPECT_EQ(s.powerBar().activeSelf(), barBefore);
    // A stored flag reads false now, an ignored one still true, hence the negation.
    EXPECT_EQ(PlayerTestAccess::autoJump(s.hero()), !GetParam().flagStored);
}

INSTANTIATE_TEST_SUITE_P(
    , PlayerIgnoredStart,
    ::testing::Values(IgnoredStartCase{"BeforeTheFirstLanding", [](PlayScene& s) {
                                           // One step does the set-up and leaves the scene paused,
                                           // so the character has not come down on the column yet.
                                           s.load();
                                           s.t.step();
                                       },
                                       true},
                      IgnoredStartCase{"InFlight",
                                       [](PlayScene& s) {
                                           landOnFirstColumn(s);
                                           s.t.press("Jump");
                                           s.stepUntil([&] { return launched(s); }, 120);
                                           s.t.release("Jump");
                                           s.t.step(3);
                                       },
                                       true},
                      IgnoredStartCase{"Dead",
                                       [](PlayScene& s) {
                                           landOnFirstColumn(s);
                                           // Sent while the character stands on the column, so
                                           // that being dead, not being in the air, is the reason
                                           // under test.
                                           s.heroObject().sendMessage("Die");
                                       },
                                       false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlayerDeath, FirstDieReportsGameOverOnceUntilRevived) {
    PlayScene s;
    s.load();
    s.t.step();  // paused: the character stays where it is put
    // Any pitch other than 1 will do: it makes the reset by the crash visible.
    s.sound().setPitch(1.7f);
    s.heroObject().setPosition({0, -10, 0});
    s.t.clearMessages();
    s.t.step(4);
    EXPECT_EQ(s.t.messagesNamed("Die").size(), 4u) << "the controller repeats Die every frame";
    const auto over = s.t.messagesNamed("GameOver");
    ASSERT_EQ(over.size(), 1u) << "only the first Die counts";
    EXPECT_EQ(over[0].target, "GameController");
    EXPECT_EQ(over[0].arg, core::Value(0.5f)) << over[0].arg.describe();
    EXPECT_EQ(s.played("crash"), 1u);
    EXPECT_EQ(s.sound().getPitch(), 1.0f) << "the crash plays at pitch 1";
    EXPECT_EQ(s.t.logCount("has no receiver"), 0u);

    // The character still lies at height -10, so the controller's next "Die" reaches it alive
    // again. The messages were not cleared, so the counts below are totals of both deaths.
    s.heroObject().sendMessage("NotDead");
    s.t.step();
    EXPECT_EQ(s.t.messagesNamed("GameOver").size(), 2u) << "a revived character dies again";
    EXPECT_EQ(s.played("crash"), 2u);
}

TEST(PlayerRescale, EasesToTheTargetUniformlyAndEndsExactlyOnIt) {
    PlayScene s;
    s.load();
    s.t.step();
    s.unpause();
    s.t.scene().findRoot("GameController")->sendMessage("RescalePlayer", core::Value(0.5f));
    core::SceneObject& hero = s.heroObject();
    double elapsed = 0;
    // Starts at the unscaled size, so the first frame is also checked against growing.
    float previous = 1;
    bool checkedAtOneSecond = false;
    while (elapsed < 1.5) {
        s.t.step();
        elapsed += s.t->fixedFrameTime();
        const core::Vec3 sc = hero.localScale();
        ASSERT_TRUE(sc.x == sc.y && sc.y == sc.z) << "uneven scale " << str(sc) << " after " << elapsed << " s";
        EXPECT_LE(sc.x, previous) << "the scale only shrinks towards 0.5";
        EXPECT_GE(sc.x, 0.5f);
        previous = sc.x;
        // The sum of sixty frame times can end just short of 1, hence 0.99. The flag limits the
        // check to the first frame past that mark.
        if (!checkedAtOneSecond && elapsed >= 0.99) {
            EXPECT_NEAR(sc.x, 0.5f, 0.01f) << "about the target after one second";
            checkedAtOneSecond = true;
        }
    }
    // An exact comparison: easing that only comes ever closer to 0.5 would fail here.
    EXPECT_EQ(hero.localScale(), (core::Vec3{0.5f, 0.5f, 0.5f})) << str(hero.localScale());
}

TEST(PlayerRescale, StandsStillWhilePaused) {
    PlayScene s;
    s.load();
    s.t.step();
    s.heroObject().sendMessage("Rescale", core::Value(2.0f));
    // Two seconds of frames, longer than the rescale takes when running, but the scene was never
    // unpaused.
    s.t.step(120);
    EXPECT_EQ(s.heroObject().localScale(), (core::Vec3{1, 1, 1})) << str(s.heroObject().localScale());
}

TEST(PlayerSetUp, EffectsDrawInFront) {
    PlayScene s;
    s.load();
    s.t.step();
    for (const char* effect : {"JumpEffect", "LandEffect", "PerfectEffect"})
        EXPECT_EQ(s.heroObject().find(effect)->getComponent<core::ParticleSystem>()->sortingLayer, "RenderInFront")
            << effect;
}

}  // namespace
