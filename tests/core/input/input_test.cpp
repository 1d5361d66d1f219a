// Virtual buttons: edges per frame from keys and direct presses.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/input/input.h"
#include "core/log/log.h"

namespace {

// Checks how key events and direct presses turn into button state, with a new log and Input built
// for each test. The tests that press something follow one order: feed the events, call
// beginFrame, then ask, so each answer belongs to the frame that call opened. Down and up edges
// are expected for that single frame, while the held state lasts until the release has been taken
// in. The log is shared with Input, and the tests read it back to see how often an unknown name
// was reported.
struct InputFixture : testing::Test {
    // Declared before input because members are built in declaration order and input takes the log
    // in its constructor.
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
    // A frame without events: the up edge belonged to the frame before and must be gone.
    input.beginFrame();
    EXPECT_FALSE(input.getButtonUp("Jump"));
}

TEST_F(InputFixture, TwoKeysOnOneButtonReleaseOnlyWhenBothAreUp) {
    input.keyDown("Space");
    input.keyDown("Up");
    input.beginFrame();
    // Space goes up while Up is still down, so Jump stays held and shows no up edge yet.
    input.keyUp("Space");
    input.beginFrame();
    EXPECT_FALSE(input.getButtonUp("Jump"));
    EXPECT_TRUE(input.getButton("Jump"));
    input.keyUp("Up");
    input.beginFrame();
    EXPECT_TRUE(input.getButtonUp("Jump"));
}

TEST_F(InputFixture, PressAndReleaseInsideOneFrameCountAsBoth) {
    // Both calls come before one beginFrame. A button judged by its final state alone would look
    // untouched here, and a quick tap would be lost.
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
    EXPECT_EQ(log.count("Fire"), 1u);
}

TEST_F(InputFixture, EachNameReadsItsOwnButtonWhileManyAreAskedForInTurn) {
    // More names than the look-ups remembered, asked for in changing orders:
    // every answer is still that button's own.
    const std::vector<std::string> names{"Jump", "Cancel", "A", "B", "C", "D", "E"};
    // Starts at 2 because SetUp has already defined Jump and Cancel. The other five get no keys,
    // so pressButton is what moves them.
    for (std::size_t i = 2; i < names.size(); ++i) input.defineButton(names[i], {});
    for (std::size_t pressed = 0; pressed < names.size(); ++pressed) {
        input.pressButton(names[pressed]);
        input.beginFrame();
        for (std::size_t k = 0; k < names.size(); ++k) {
            // Steps of 3 through 7 names visit each name once, because 3 and 7 share no factor:
            // with pressed = 1 the order is 1, 4, 0, 3, 6, 2, 5. A list whose length is a multiple
            // of 3 would leave names out.
            const std::string& name = names[(k * 3 + pressed) % names.size()];
            EXPECT_EQ(input.getButtonDown(name), name == names[pressed]) << name << " after " << names[pressed];
            EXPECT_EQ(input.getButton(name), name == names[pressed]) << name;
        }
        // Let go before the next round, since the loop above expects the pressed name to be the
        // one button that is held.
        input.releaseButton(names[pressed]);
        input.beginFrame();
        EXPECT_TRUE(input.getButtonUp(names[pressed]));
        EXPECT_FALSE(input.getButtonDown(names[pressed]));
    }
    EXPECT_FALSE(input.getButtonDown("Fire"));
    EXPECT_FALSE(input.getButtonDown("Fire"));
    EXPECT_EQ(log.count("Fire"), 1u) << "an unknown name is never remembered as a button";
}

TEST_F(InputFixture, EdgesLastOneFrameThroughQuietFramesAndAReleaseOfEverything) {
    input.keyDown("Space");
    input.beginFrame();
    EXPECT_TRUE(input.getButtonDown("Jump"));
    for (int quiet = 0; quiet < 3; ++quiet) {
        input.beginFrame();
        EXPECT_FALSE(input.getButtonDown("Jump")) << "quiet frame " << quiet;
        EXPECT_TRUE(input.getButton("Jump"));
    }
    input.releaseAll();  // the window lost focus
    input.beginFrame();
    EXPECT_TRUE(input.getButtonUp("Jump"));
    EXPECT_FALSE(input.getButton("Jump"));
    input.beginFrame();
    EXPECT_FALSE(input.getButtonUp("Jump"));
    input.pressButton("Cancel");
    input.beginFrame();
    EXPECT_TRUE(input.getButtonDown("Cancel")) << "a press after quiet frames still shows";
}
