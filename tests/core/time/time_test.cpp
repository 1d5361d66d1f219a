// Frame time, the clamp, fixed steps and the time scale.
#include <gtest/gtest.h>

#include "core/time/time.h"

TEST(Time, ALongStallRunsABoundedNumberOfFixedStepsAndAdvancesByTheClampAtMost) {
    core::Time time;
    time.beginFrame(5.0);
    // The 5 second frame is cut to a third of a second. Game time advances by that much, while
    // real time keeps the full 5.
    EXPECT_FLOAT_EQ(time.deltaTime(), 1.0f / 3.0f);
    int steps = 0;
    while (time.nextFixedStep()) ++steps;
    EXPECT_EQ(steps, 16);  // floor((1/3) / 0.02)
    EXPECT_NEAR(time.timeSinceStart(), 1.0 / 3.0, 1e-7);
    EXPECT_DOUBLE_EQ(time.realTimeSinceStart(), 5.0);
}

TEST(Time, TimeScaleZeroStopsGameTimeAndFixedSteps) {
    core::Time time;
    time.setTimeScale(0);
    time.beginFrame(1.0 / 60);
    EXPECT_EQ(time.deltaTime(), 0.0f);
    EXPECT_FALSE(time.nextFixedStep());
    EXPECT_GT(time.unscaledDeltaTime(), 0.0f);
    // A negative scale is stored as zero, so game time cannot run backwards.
    time.setTimeScale(-2);
    EXPECT_EQ(time.timeScale(), 0.0f);
}

TEST(Time, FixedStepsKeepPaceWithGameTime) {
    core::Time time;
    int steps = 0;
    for (int i = 0; i < 600; ++i) {
        // A frame of 0.0167 s is shorter than a fixed step, so the remainder must carry over:
        // after two frames 0.0333 s have built up, one step runs and 0.0133 s stay.
        time.beginFrame(1.0 / 60);
        while (time.nextFixedStep()) ++steps;
    }
    EXPECT_EQ(steps, 500);  // ten seconds of 0.02 s steps
    time.setInFixedStep(true);
    EXPECT_FLOAT_EQ(time.deltaTime(), 0.02f);
}
