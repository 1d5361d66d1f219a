// Virtual buttons: edges per frame from keys and direct presses.
#include <gtest/gtest.h>

#include "core/input/input.h"
#include "core/log/log.h"

namespace {

// Two keys lead to each button, so the tests can tell a key's state from its button's. The log
// comes before the input that is built from it.
struct InputFixture : testing::Test {
    core::Log log;
    core::Input input{log};
    void SetUp() override {
        log.setSink({});
        input.defineButton("Jump", {"Space", "Up"});
        input.defineButton("Cancel", {"Escape", "AC Back"});
    }
};

}  // namespace

TEST_F(InputFixture, KeyPressGivesOneDownEdgeThenHeldThenOneUpEdge) {
    input.keyDown("Space");
    // Edges are worked out here, not in keyDown, so a key change becomes readable only after the
    // next beginFrame.
    input.beginFrame();
    EXPECT_TRUE(input.getButtonDown("Jump"));
    EXPECT_TRUE(input.getButton("Jump"));
    input.keyDown("Space");  // key repeat is not a new press
    input.beginFrame();
    EXPECT_FALSE(input.getButtonDown("Jump"));
    EXPECT_TRUE(input.getButton("Jump"));
    input.keyUp("Space");
    input.beginFrame();
    EXPECT_TRUE(input.getButtonUp("Jump"));
    EXPECT_FALSE(input.getButton("Jump"));
    // With no new input, this frame must clear the up edge.
    input.beginFrame();
    EXPECT_FALSE(input.getButtonUp("Jump"));
}

TEST_F(InputFixture, TwoKeysOnOneButtonReleaseOnlyWhenBothAreUp) {
    input.keyDown("Space");
    input.keyDown("Up");
    input.beginFrame();
    input.keyUp("Space");
    input.beginFrame();
    // Up still holds Jump, so letting go of Space changes nothing the game can read.
    EXPECT_FALSE(input.getButtonUp("Jump"));
    EXPECT_TRUE(input.getButton("Jump"));
    input.keyUp("Up");
    input.beginFrame();
    EXPECT_TRUE(input.getButtonUp("Jump"));
}

TEST_F(InputFixture, PressAndReleaseInsideOneFrameCountAsBoth) {
    input.pressButton("Cancel");
    input.releaseButton("Cancel");
    input.beginFrame();
    EXPECT_TRUE(input.getButtonDown("Cancel"));
    EXPECT_TRUE(input.getButtonUp("Cancel"));
    input.keyDown("AC Back");
    input.beginFrame();
    EXPECT_TRUE(input.getButtonDown("Cancel")) << "the Android back key reaches Cancel";
}

TEST_F(InputFixture, UnknownButtonReadsFalseAndSaysSoOnce) {
    EXPECT_FALSE(input.getButtonDown("Fire"));
    EXPECT_FALSE(input.getButton("Fire"));
    // Two different queries for the same missing name give one log entry, so game code that polls
    // a missing button in each frame doesn't flood the log.
    EXPECT_EQ(log.count("Fire"), 1u);
}
