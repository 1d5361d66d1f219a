// Timed routines against the engine's clocks.
#include <gtest/gtest.h>

#include "support/test_engine.h"

using testing_support::TestEngine;

namespace {

// Its routines leave their traces in `steps` and `fixedDeltas`, from which the tests read what
// resumed and in which order.
class Waiter : public core::Component {
public:
    std::vector<std::string> steps;
    std::vector<float> fixedDeltas;

    core::Routine gameSecond() {
        co_await core::waitSeconds(1.0);
        steps.push_back("game");
    }
    core::Routine realSecond() {
        co_await core::waitRealSeconds(1.0);
        steps.push_back("real");
    }
    // Reads the frame time anew on each pass. At time scale 0 that is 0, so each wait lasts zero
    // seconds, and the recorded frame number shows when it ended.
    core::Routine zeroWait(int times) {
        for (int i = 0; i < times; ++i) {
            co_await core::waitSeconds(engine().time().deltaTime());
            steps.push_back("tick " + std::to_string(engine().time().frameCount()));
        }
    }
    core::Routine fixedSteps(int count) {
        for (int i = 0; i < count; ++i) {
            co_await core::nextFixedStep();
            fixedDeltas.push_back(engine().time().deltaTime());
        }
    }
    // Switches off its own object while its body is still running, so the routine must survive
    // until its next wait; "after" is then never reached.
    core::Routine stopsItself() {
        steps.push_back("before");
        object().setActive(false);
        co_await core::nextFrame();
        steps.push_back("after");
    }
    core::Routine throws() {
        co_await core::nextFrame();
        throw std::runtime_error("boom");
    }
};

}  // namespace

TEST(Routines, GameTimeWaitStandsStillAtTimeScaleZeroWhileRealTimeWaitGoesOn) {
    TestEngine t;
    auto& w = t.scene().createObject("W").addComponent<Waiter>();
    t->time().setTimeScale(0);
    w.startRoutine(w.gameSecond());
    w.startRoutine(w.realSecond());
    t.step(120);  // two real seconds
    EXPECT_EQ(w.steps, (std::vector<std::string>{"real"}));
    EXPECT_EQ(t->time().timeSinceStart(), 0.0);
    t->time().setTimeScale(1);
    // Game time stood at 0, so the whole second is still due. At 60 steps a second, the 61st
    // leaves room for rounding.
    t.step(61);
    EXPECT_EQ(w.steps, (std::vector<std::string>{"real", "game"}));
}

TEST(Routines, AWaitOfZeroSecondsResumesInTheNextFrameNotTheSameOne) {
    TestEngine t;
    auto& w = t.scene().createObject("W").addComponent<Waiter>();
    t->time().setTimeScale(0);
    // Lets frame 1 pass first, so a routine started now must show 2 as its earliest frame.
    t.step();
    w.startRoutine(w.zeroWait(3));
    EXPECT_TRUE(w.steps.empty());
    t.step();
    t.step();
    t.step();
    EXPECT_EQ(w.steps, (std::vector<std::string>{"tick 2", "tick 3", "tick 4"}));
}

TEST(Routines, FixedStepWaitReadsTheFixedStepAsFrameTimeAndStopsAtTimeScaleZero) {
    TestEngine t;
    auto& w = t.scene().createObject("W").addComponent<Waiter>();
    w.startRoutine(w.fixedSteps(10));
    t.engine().frame(0.1);  // five fixed steps of 0.02 s in one frame
    ASSERT_EQ(w.fixedDeltas.size(), 5u);
    for (float d : w.fixedDeltas) EXPECT_FLOAT_EQ(d, 0.02f);
    t->time().setTimeScale(0);
    t.step(10);
    // At time scale 0 no fixed steps run, so the routine keeps waiting with five of its ten passes
    // left.
    EXPECT_EQ(w.fixedDeltas.size(), 5u);
}

TEST(Routines, DeactivatingItsOwnObjectEndsTheRunningRoutineSafely) {
    TestEngine t;
    auto& w = t.scene().createObject("W").addComponent<Waiter>();
    w.startRoutine(w.stopsItself());
    t.step(3);
    EXPECT_EQ(w.steps, (std::vector<std::string>{"before"}));
    // The routine has been ended, not merely paused until the object is active again.
    EXPECT_EQ(t->routines().running(), 0u);
}

TEST(Routines, AnErrorEndsTheRoutineWithOneLogLine) {
    TestEngine t;
    auto& w = t.scene().createObject("W").addComponent<Waiter>();
    // The exception comes after a wait, so it is thrown inside an engine frame. It must neither
    // escape from step() nor be repeated in the frames that follow.
    w.startRoutine(w.throws());
    t.step(3);
    EXPECT_EQ(t.logCount("boom"), 1u);
    EXPECT_EQ(t->routines().running(), 0u);
}

TEST(Routines, CannotStartOnAnInactiveObject) {
    TestEngine t;
    auto& o = t.scene().createObject("W");
    auto& w = o.addComponent<Waiter>();
    o.setActive(false);
    // An id of 0 means that nothing was started.
    EXPECT_EQ(w.startRoutine(w.gameSecond()), 0u);
    EXPECT_EQ(t.logCount("inactive"), 1u);
}
