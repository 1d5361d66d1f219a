// Timed routines against the engine's clocks.
#include <gtest/gtest.h>

#include "core/kernel/reflect.h"
#include "support/test_engine.h"

using testing_support::TestEngine;

namespace {

// A component whose routines record each resume, so that a test can read from the lists how often
// and in which frame they went on.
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
    // With the time scale at 0 the frame's delta is 0, so each pass waits for zero seconds. The
    // frame number is stored to show when the resume happened.
    core::Routine zeroWait(int times) {
        for (int i = 0; i < times; ++i) {
            co_await core::waitSeconds(engine().time().deltaTime());
            steps.push_back("tick " + std::to_string(engine().time().frameCount()));
        }
    }
    // Reads deltaTime straight after the resume, while the engine is still inside the fixed step.
    core::Routine fixedSteps(int count) {
        for (int i = 0; i < count; ++i) {
            co_await core::nextFixedStep();
            fixedDeltas.push_back(engine().time().deltaTime());
        }
    }
    // Deactivates its own object from within the running routine. The body still goes on to the
    // next wait, but it is not resumed from there, so "after" is not recorded.
    core::Routine stopsItself() {
        steps.push_back("before");
        object().setActive(false);
        co_await core::nextFrame();
        steps.push_back("after");
    }
    // Counts into a place outside the component, readable after it is gone.
    core::Routine ticks(int& counter) {
        // Has no end of its own, so it runs until something stops it. The counter is held by
        // reference and must outlive the routine.
        for (;;) {
            co_await core::nextFrame();
            ++counter;
        }
    }
    // Waits first, so the error is raised when the engine resumes the routine in a later frame,
    // not in the call that starts it.
    core::Routine throws() {
        co_await core::nextFrame();
        throw std::runtime_error("boom");
    }
};

}  // namespace

// Runs the same one-second wait on both clocks. With game time halted only the real-time routine
// finishes, and the other picks up once the scale is back at 1.
TEST(Routines, GameTimeWaitStandsStillAtTimeScaleZeroWhileRealTimeWaitGoesOn) {
    TestEngine t;
    auto& w = t.scene().createObject("W").addComponent<Waiter>();
    t->time().setTimeScale(0);
    w.startRoutine(w.gameSecond());
    w.startRoutine(w.realSecond());
    t.step(120);  // two real seconds
    EXPECT_EQ(w.steps, (std::vector<std::string>{"real"}));
    // Exactly 0, because the scale was set before the first frame and no game time has been added
    // since.
    EXPECT_EQ(t->time().timeSinceStart(), 0.0);
    t->time().setTimeScale(1);
    // Sixty steps make up the second; the extra one leaves room for rounding in the summed frame
    // times.
    t.step(61);
    EXPECT_EQ(w.steps, (std::vector<std::string>{"real", "game"}));
}

// If a wait of zero resumed in the same frame, all three ticks would carry one frame number. They
// read 2, 3 and 4, one for each step.
TEST(Routines, AWaitOfZeroSecondsResumesInTheNextFrameNotTheSameOne) {
    TestEngine t;
    auto& w = t.scene().createObject("W").addComponent<Waiter>();
    t->time().setTimeScale(0);
    // Uses up frame 1, so the routine starts between frames 1 and 2.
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
    // Asks for ten steps although the frame yields five. The routine is therefore still waiting
    // when the time scale drops to 0, and the unchanged count below means something.
    w.startRoutine(w.fixedSteps(10));
    t.engine().frame(0.1);  // five fixed steps of 0.02 s in one frame
    ASSERT_EQ(w.fixedDeltas.size(), 5u);
    for (float d : w.fixedDeltas) EXPECT_FLOAT_EQ(d, 0.02f);
    t->time().setTimeScale(0);
    t.step(10);
    EXPECT_EQ(w.fixedDeltas.size(), 5u);
}

// The routine ends itself by way of its object, so the engine has to cope with a removal while
// that same routine is running.
TEST(Routines, DeactivatingItsOwnObjectEndsTheRunningRoutineSafely) {
    TestEngine t;
    auto& w = t.scene().createObject("W").addComponent<Waiter>();
    w.startRoutine(w.stopsItself());
    t.step(3);
    EXPECT_EQ(w.steps, (std::vector<std::string>{"before"}));
    EXPECT_EQ(t->routines().running(), 0u);
}

// Several frames pass after the error. A count of one shows that the failed routine is dropped and
// not resumed to fail again.
TEST(Routines, AnErrorEndsTheRoutineWithOneLogLine) {
    TestEngine t;
    auto& w = t.scene().createObject("W").addComponent<Waiter>();
    w.startRoutine(w.throws());
    t.step(3);
    EXPECT_EQ(t.logCount("boom"), 1u);
    EXPECT_EQ(t.logCount("Routine of W stopped by an error: boom"), 1u) << "the line names the owner's object";
    EXPECT_EQ(t->routines().running(), 0u);
}

// A refused start returns the id 0 and logs one line. The component is added while the object is
// active, so the deactivation is the only reason for the refusal.
TEST(Routines, CannotStartOnAnInactiveObject) {
    TestEngine t;
    auto& o = t.scene().createObject("W");
    auto& w = o.addComponent<Waiter>();
    o.setActive(false);
    EXPECT_EQ(w.startRoutine(w.gameSecond()), 0u);
    EXPECT_EQ(t.logCount("inactive"), 1u);
}

// Three endless routines run under three owners: two components on one object and one on another.
// Stopping by owner or by id must spare the sibling component, while deactivating the object ends
// both of its routines.
TEST(Routines, StoppingOneOwnersRoutinesLeavesEveryOtherOwnersRunning) {
    struct Case {
        const char* how;
        // The lambdas capture nothing, so they convert to plain function pointers. The ways that
        // need no id simply ignore it.
        void (*stop)(Waiter& owner, core::RoutineId id);
        bool sibling;  // a second component on the owner's object still ticks
    };
    const Case cases[] = {
        {"stopAllRoutines", [](Waiter& w, core::RoutineId) { w.stopAllRoutines(); }, true},
        {"stopRoutine by id", [](Waiter& w, core::RoutineId id) { w.stopRoutine(id); }, true},
        {"object deactivated", [](Waiter& w, core::RoutineId) { w.object().setActive(false); }, false},
    };
    for (const auto& c : cases) {
        TestEngine t;
        core::SceneObject& shared = t.scene().createObject("Shared");
        auto& owner = shared.addComponent<Waiter>();
        auto& sibling = shared.addComponent<Waiter>();
        auto& other = t.scene().createObject("Other").addComponent<Waiter>();
        int ownerTicks = 0, siblingTicks = 0, otherTicks = 0;
        const core::RoutineId id = owner.startRoutine(owner.ticks(ownerTicks));
        sibling.startRoutine(sibling.ticks(siblingTicks));
        other.startRoutine(other.ticks(otherTicks));
        t.step(2);
        ASSERT_EQ(ownerTicks, 2) << c.how;
        c.stop(owner, id);
        t.step(3);
        EXPECT_EQ(ownerTicks, 2) << c.how << ": the stopped owner's routine";
        EXPECT_EQ(otherTicks, 5) << c.how << ": another object's routine";
        // Two ticks before the stop and three after make 5; a routine that was stopped stays at 2.
        EXPECT_EQ(siblingTicks, c.sibling ? 5 : 2) << c.how << ": another owner on the same object";
        // Two are left when the sibling goes on (sibling and other), one when its object was
        // deactivated (other alone).
        EXPECT_EQ(t->routines().running(), c.sibling ? 2u : 1u) << c.how;
    }
}
