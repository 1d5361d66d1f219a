// Timed powerups on the test play scene: the default kind doubles the score
// multiplier for 10 seconds of game time, its icon's fill shows the time
// left, a second pickup refills it, and the statistics count the pickups and
// the longest chain of refills. The test engine steps 1/60 s per frame.
#include <gtest/gtest.h>

#include "support/param_name.h"

#include "play/play_test_scene.h"
#include "progress/stored_keys.h"

using play_testing::GameControllerTestAccess;
using play_testing::PlayScene;
namespace Keys = Pillarleap::Keys;

namespace {

constexpr int framesPerSecond = 60;

// The constructor loads the scene but steps no frame, so a test can still change the powerup list
// or the stored preferences before it calls begin(), which runs the first frame.
class Powerups : public ::testing::Test {
protected:
    Powerups() {
        // The load has to come first: the controller and the icon used below are looked up in the
        // loaded scene.
        s.load();
        // A second kind with the default messages, lasting 4 seconds, for the tests of kinds side by side.
        Pillarleap::Types::Powerup second;
        second.duration = 4;
        second.icon = core::ObjectRef(s.root("GameCanvas")->find("SecondPowerupIcon"));
        s.controller().powerups.push_back(second);
    }
    // The first step lets the scene's objects start, and unpause() takes one more frame to leave
    // the pause every run starts in. Messages are cleared last, so multiplierMessages() holds only
    // what the test itself causes.
    void begin() {
        s.t.step();
        s.unpause();
        s.t.clearMessages();
    }
    // The index travels as a real, which lets the bad-index cases send 0.5 as well as whole
    // numbers.
    void activate(float kind) { s.host().sendMessage("ActivatePowerup", core::Value(kind)); }
    core::SceneObject& icon(const char* name = "PowerupIcon") { return *s.root("GameCanvas")->find(name); }
    float fill(const char* name = "PowerupIcon") {
        return icon(name).find("FillAmount")->getComponent<core::UIImage>()->fillAmount;
    }
    std::vector<core::Value> multiplierMessages() {
        std::vector<core::Value> out;
        for (const auto& m : s.t.messagesNamed("SetScoreMultiplier")) out.push_back(m.arg);
        return out;
    }
    int multiplier() { return GameControllerTestAccess::scoreMultiplier(s.controller()); }
    int total() { return GameControllerTestAccess::totalPowerups(s.controller()); }
    // The countdown runs in the list entry's own duration, so this reads the time left, not the
    // configured length. A test that wants another length sets it before activating the kind.
    float left(std::size_t kind = 0) { return s.controller().powerups[kind].duration; }

    PlayScene s;
};

TEST_F(Powerups, TheDefaultKindDoublesTheMultiplierForTenGameSeconds) {
    begin();
    // A marker that differs from the full value of 1, so finding it unchanged after the start
    // shows that nothing wrote the fill yet.
    icon().find("FillAmount")->getComponent<core::UIImage>()->fillAmount = 0.125f;
    activate(0);
    EXPECT_EQ(multiplierMessages(), std::vector<core::Value>{core::Value(2.0f)}) << "the start message, a real";
    EXPECT_EQ(multiplier(), 2) << "the real 2 reaches the int multiplier";
    EXPECT_TRUE(icon().activeSelf());
    EXPECT_EQ(fill(), 0.125f) << "the fill is first written a frame after the start";
    EXPECT_EQ(left(), 10.0f);

    s.t.step();
    // One frame of 1/60 s out of 10 s is gone: 1 - 1/600, about 0.9983.
    EXPECT_NEAR(fill(), 1.0f - 1.0f / (10 * framesPerSecond), 1e-5);
    // 299 frames plus the one above make 300, which is 5 seconds.
    s.t.step(5 * framesPerSecond - 1);
    EXPECT_NEAR(fill(), 0.5f, 1e-4) << "half the time left after 5 seconds";
    EXPECT_NEAR(left(), 5.0f, 1e-3);

    // The start message is already in the list, so a size of 2 means the end message has arrived.
    // About 300 frames remain; the limit of 360 leaves a second to spare.
    const int ended = s.stepUntil([&] { return multiplierMessages().size() == 2; }, 6 * framesPerSecond);
    EXPECT_NEAR(ended, 5 * framesPerSecond, 1) << "10 seconds after the start";
    EXPECT_EQ(multiplierMessages().back(), core::Value(1.0f)) << "the end message";
    EXPECT_EQ(multiplier(), 1);
    EXPECT_FALSE(icon().activeSelf());
    EXPECT_EQ(total(), 1);
    EXPECT_EQ(s.t.logCount("has no receiver"), 0u);
}

struct RefillCase {
    const char* name;
    // Also the number of frames stepped before the second pickup is sent.
    int refillAfter;  // frames after the start; -1: no refill
    // A refill at frame 360 restores the whole 600 frames, so the end moves to 960.
    int endsAfter;    // frames after the start
    // Still without the first pickup, which is counted only when the powerup runs out: 1 here is
    // the refill alone, and the end brings it to 2.
    int totalAtRefill;
    int totalAtEnd;
    // A negative value leaves the key unwritten before the run.
    int storedChainBefore;
    int storedChainAfter;  // -1: the key is still absent
};

void PrintTo(const RefillCase& k, std::ostream* os) { *os << k.name; }

class PowerupRefill : public Powerups, public ::testing::WithParamInterface<RefillCase> {};

TEST_P(PowerupRefill, APickupWhileRunningRefillsWithoutASecondStart) {
    const RefillCase& k = GetParam();
    // Written before begin(), so the record is in place when the first frame runs.
    if (k.storedChainBefore >= 0) s.t->prefs().setInt(Keys::LongestPowerup, k.storedChainBefore);
    begin();
    activate(0);
    // Frames stepped before the wait below, added to its result so that the end is measured from
    // the start of the powerup.
    int frame = 0;
    if (k.refillAfter >= 0) {
        s.t.step(k.refillAfter);
        frame = k.refillAfter;
        activate(0);
        EXPECT_EQ(left(), 10.0f) << "refilled to the whole length";
        EXPECT_EQ(total(), k.totalAtRefill) << "a refill counts at once";
        // The chain counts refills, not pickups: two pickups give 1.
        EXPECT_EQ(GameControllerTestAccess::currentPowerUpStreak(s.controller()), 1);
    }
    const int ended = s.stepUntil([&] { return !icon().activeSelf(); }, 20 * framesPerSecond);
    // stepUntil() returns -1 at its limit; stopping here keeps that from being added to the frame
    // count.
    ASSERT_GT(ended, 0) << "never ran out";
    EXPECT_NEAR(frame + ended, k.endsAfter, 1);
    EXPECT_EQ(multiplierMessages(), (std::vector<core::Value>{core::Value(2.0f), core::Value(1.0f)}))
        << "one start and one end message, however often refilled";
    EXPECT_EQ(total(), k.totalAtEnd);
    EXPECT_EQ(GameControllerTestAccess::currentPowerUpStreak(s.controller()), 0) << "the run-out closes the chain";
    // With no refill the chain is 0 and no record is written. Where a key is expected, the default
    // of -1 makes a missing one fail the comparison.
    if (k.storedChainAfter < 0) EXPECT_FALSE(s.t->prefs().hasKey(Keys::LongestPowerup));
    else EXPECT_EQ(s.t->prefs().getInt(Keys::LongestPowerup, -1), k.storedChainAfter);
}

// The last case has a chain of 1 against a stored 3, so the record must stay at 3.
INSTANTIATE_TEST_SUITE_P(, PowerupRefill,
                         ::testing::Values(RefillCase{"NoRefill", -1, 600, 0, 1, -1, -1},
                                           RefillCase{"RefillAfterSixSeconds", 360, 960, 1, 2, 0, 1},
                                           RefillCase{"AChainShorterThanTheRecord", 360, 960, 1, 2, 3, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Powerups, PausingFreezesTheCountdown) {
    begin();
    activate(0);
    s.t.step(framesPerSecond);
    // One second has run, leaving about 9; the 300 paused frames must not change it at all, hence
    // the exact comparison below.
    const float before = left();
    s.host().sendMessage("Pause");
    s.t.step(5 * framesPerSecond);
    EXPECT_EQ(left(), before) << "no game time passes at time scale 0";
    EXPECT_TRUE(icon().activeSelf());
    s.host().sendMessage("Unpause");
    s.t.step(framesPerSecond);
    EXPECT_NEAR(left(), 8.0f, 1e-3) << "two seconds of game time in all";
}

TEST_F(Powerups, AZeroDurationKindStartsAndEndsInTheSameStep) {
    s.controller().powerups[1].duration = 0;
    // Differs from the default kind's 2, so the start message is known to come from this entry.
    s.controller().powerups[1].startParamater = 3;
    begin();
    activate(1);
    EXPECT_EQ(multiplierMessages(), (std::vector<core::Value>{core::Value(3.0f), core::Value(1.0f)}));
    EXPECT_FALSE(icon("SecondPowerupIcon").activeSelf()) << "the icon never shows";
    EXPECT_EQ(total(), 1);
    // One more frame would reveal a countdown left running, as a third message or a visible icon.
    s.t.step();
    EXPECT_FALSE(icon("SecondPowerupIcon").activeSelf());
    EXPECT_EQ(multiplierMessages().size(), 2u);
}

TEST_F(Powerups, KindsRunIndependently) {
    begin();
    activate(0);
    s.t.step(framesPerSecond);
    activate(1);
    EXPECT_TRUE(icon("SecondPowerupIcon").activeSelf());
    // The second kind lasts 4 seconds, 240 frames, counted from its own start and not from the
    // first kind's.
    const int ended = s.stepUntil([&] { return !icon("SecondPowerupIcon").activeSelf(); }, 10 * framesPerSecond);
    EXPECT_NEAR(ended, 4 * framesPerSecond, 1);
    EXPECT_EQ(multiplier(), 1) << "the kind that ran out first set the multiplier back";
    EXPECT_TRUE(icon().activeSelf()) << "while the other still runs";
    // 60 frames alone and about 240 together make 5 seconds. The tolerance is just over one frame
    // (0.0167 s), matching the frame allowed above.
    EXPECT_NEAR(left(0), 5.0f, 0.02f);
    EXPECT_EQ(GameControllerTestAccess::currentPowerUpStreak(s.controller()), 0) << "starting another kind is no refill";
}

// The game over stops every running kind at its next step, after it saved the statistics.
TEST_F(Powerups, AGameOverEndsEveryRunningKindAtItsNextStep) {
    begin();
    activate(0);
    activate(1);
    // Ten frames are far short of either kind's length (240 and 600), so an end message after this
    // can only come from the game over.
    s.t.step(10);
    s.t.clearMessages();
    s.host().sendMessage("GameOver", core::Value(0.5f));
    // The default of -1 tells a stored 0 from a key that was never written.
    EXPECT_EQ(s.t->prefs().getInt(Keys::TotalPowerups, -1), 0) << "saved before the powerups ran out";
    EXPECT_TRUE(multiplierMessages().empty()) << "nothing ends within the game over's own step";
    s.t.step();
    EXPECT_EQ(multiplierMessages(), (std::vector<core::Value>{core::Value(1.0f), core::Value(1.0f)}));
    EXPECT_FALSE(icon().activeSelf());
    EXPECT_FALSE(icon("SecondPowerupIcon").activeSelf());
    // Each kind is counted as it ends, one frame after the statistics were saved.
    EXPECT_EQ(total(), 2);
    EXPECT_EQ(s.t->prefs().getInt(Keys::TotalPowerups, -1), 0) << "counted, saved at a later game over";
}

struct BadIndexCase {
    float index;
    // A part of the expected log line, which must appear exactly once.
    const char* logged;
};

void PrintTo(const BadIndexCase& k, std::ostream* os) { *os << "index " << k.index; }

class PowerupBadIndex : public Powerups, public ::testing::WithParamInterface<BadIndexCase> {};

// A pickup's scene data names the kind; one that is not in the list starts nothing.
TEST_P(PowerupBadIndex, AKindNotInTheListStartsNothing) {
    begin();
    activate(GetParam().index);
    EXPECT_TRUE(multiplierMessages().empty());
    EXPECT_EQ(s.t.logCount(GetParam().logged), 1u) << "expected a log line with: " << GetParam().logged;
    // A frame is run before the icons are checked, so a kind that started late would show too.
    s.t.step();
    EXPECT_FALSE(icon().activeSelf());
    EXPECT_FALSE(icon("SecondPowerupIcon").activeSelf());
}

// The list holds kinds 0 and 1, so 2 is the first index past its end and -1 lies before its start.
// 0.5 must be refused, not cut down to 0, which would start the default kind.
INSTANTIATE_TEST_SUITE_P(, PowerupBadIndex,
                         ::testing::Values(BadIndexCase{2, "\"ActivatePowerup\" with 2, but this scene has 2 powerups"},
                                           BadIndexCase{-1, "\"ActivatePowerup\" with -1"},
                                           BadIndexCase{0.5f, "ActivatePowerup"}),
                         testing_support::PrintedName{});

}  // namespace
