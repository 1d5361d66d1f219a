// One real jump through the physics world on the test play scene: the jump
// button charges and launches, the character flies onto the next column, the
// column reports the landing and the controller records it.
#include <gtest/gtest.h>

#include "play/play_test_scene.h"

using play_testing::GameControllerTestAccess;
using play_testing::PlayerTestAccess;
using play_testing::PlayScene;
using play_testing::str;

namespace {

// Columns 4 units apart, all at the first column's height: with the test
// character's gravity scale of 4, a full charge (20 up, 4 across) flies
// 4 × 2 × 20 / 39.24 ≈ 4.08 units and comes down on the next column.
void loadEvenRow(PlayScene& s) {
    s.load();
    s.controller().columnGapRange = {4, 4};
    s.controller().columnHeightRange = {-2, -2};
    s.t.step();
    s.unpause();
}

TEST(JumpRoad, AJumpLandsOnTheNextColumnWhichScoresOnlyItsFirstLanding) {
    PlayScene s;
    loadEvenRow(s);
    const auto columns = s.columns();
    ASSERT_GE(columns.size(), 2u);
    ASSERT_GT(s.stepUntil([&] { return PlayerTestAccess::isLanded(s.hero()); }, 120), 0)
        << "the character never reached the first column";
    EXPECT_TRUE(s.t.messagesNamed("ChangeScore").empty()) << "the first column gives no bonus";
    s.t.step(10);

    s.t.clearMessages();
    s.t.press("Jump");
    ASSERT_GT(s.stepUntil([&] { return !PlayerTestAccess::isLanded(s.hero()); }, 120), 0) << "no launch";
    s.t.release("Jump");
    const int flight = s.stepUntil([&] { return PlayerTestAccess::isLanded(s.hero()); }, 240);
    ASSERT_GT(flight, 0) << "the character never landed; it is at " << str(s.heroObject().position());
    EXPECT_TRUE(s.heroObject().getComponent<core::Animation>()->isPlaying("heroLanded"));
    EXPECT_EQ(s.sound().getPitch(), 1.0f) << "the landing sets the pitch the launch bent back to 1";

    core::SceneObject* second = columns[1];
    // "PlayerLanded" first, then "ChangeScore" with the column, relayed to the controller.
    std::vector<std::string> road;
    for (const auto& m : s.t.messages())
        if (m.message == "PlayerLanded" || m.message == "ChangeScore") road.push_back(m.message + "→" + m.target);
    EXPECT_EQ(road, (std::vector<std::string>{"PlayerLanded→Hero", "ChangeScore→Hero", "ChangeScore→GameController"}));
    const auto scores = s.t.messagesNamed("ChangeScore");
    ASSERT_EQ(scores.size(), 2u);
    EXPECT_EQ(scores[0].arg, core::Value(second)) << scores[0].arg.describe();
    EXPECT_EQ(scores[1].arg, core::Value(second)) << scores[1].arg.describe();
    EXPECT_EQ(s.heroObject().parent(), second) << "the landed column carries the character";
    EXPECT_EQ(GameControllerTestAccess::lastLandedObject(s.controller()), second);
    EXPECT_EQ(GameControllerTestAccess::currentDistance(s.controller()), 1);
    EXPECT_GT(s.heroObject().position().y, second->position().y);
    EXPECT_EQ(s.played("land"), 2u) << "one landing sound per landing";
    EXPECT_EQ(s.t.logCount("has no receiver"), 0u);

    // A hop straight up lands on the same column again: only "PlayerLanded".
    s.t.step(10);
    s.t.clearMessages();
    s.hero().moveSpeed = 0;
    s.t.press("Jump");
    s.t.step(10);
    s.t.release("Jump");
    ASSERT_GT(s.stepUntil([&] { return !PlayerTestAccess::isLanded(s.hero()); }, 5), 0) << "no hop";
    ASSERT_GT(s.stepUntil([&] { return PlayerTestAccess::isLanded(s.hero()); }, 240), 0) << "the hop never came down";
    EXPECT_EQ(s.t.messagesNamed("PlayerLanded").size(), 1u);
    EXPECT_TRUE(s.t.messagesNamed("ChangeScore").empty()) << "a column scores only its first landing";
    EXPECT_EQ(s.heroObject().parent(), second);
    EXPECT_EQ(GameControllerTestAccess::currentDistance(s.controller()), 1);
}

TEST(JumpRoad, TheFallingClipIsQueuedOncePerJump) {
    PlayScene s;
    loadEvenRow(s);
    ASSERT_GT(s.stepUntil([&] { return PlayerTestAccess::isLanded(s.hero()); }, 120), 0);
    s.t.step(10);
    auto* anim = s.heroObject().getComponent<core::Animation>();
    s.t.press("Jump");
    ASSERT_GT(s.stepUntil([&] { return !PlayerTestAccess::isLanded(s.hero()); }, 120), 0);
    s.t.release("Jump");
    ASSERT_GT(s.stepUntil([&] { return anim->isPlaying("heroFalling"); }, 120), 0)
        << "the falling clip starts once the character descends and the launch clip is done";
    EXPECT_LT(s.heroBody().velocity().y, 0.0f);
    anim->stop();
    s.t.step(5);
    EXPECT_FALSE(anim->isPlaying("heroFalling")) << "queued only once per jump";
}

// A launch that never leaves the column: the press and the release reach the
// character in one frame, or both while the game is paused, so it goes with
// no upward speed, slides along the top it stands on and never begins a new
// contact. It must count as landed there again (without scoring that column
// twice) and jump on to the next column as usual.
enum class Launch { TapInOneFrame, HeldOneFrame, PressedAndReleasedWhilePaused };

struct LaunchCase {
    const char* name;
    Launch launch;
};

void PrintTo(const LaunchCase& c, std::ostream* os) { *os << c.name; }

class LaunchInPlace : public ::testing::TestWithParam<LaunchCase> {};

// Hold Jump until the auto jump launches, then let go.
void fullJump(PlayScene& s) {
    s.t.press("Jump");
    ASSERT_GT(s.stepUntil([&] { return !PlayerTestAccess::isLanded(s.hero()); }, 120), 0) << "no launch";
    s.t.release("Jump");
}

std::vector<std::string> landingRoad(const PlayScene& s) {
    std::vector<std::string> road;
    for (const auto& m : s.t.messages())
        if (m.message == "PlayerLanded" || m.message == "ChangeScore") road.push_back(m.message + "→" + m.target);
    return road;
}

TEST_P(LaunchInPlace, LandsAgainOnItsColumnWithoutScoringAndJumpsOn) {
    PlayScene s;
    loadEvenRow(s);
    const auto columns = s.columns();
    ASSERT_GE(columns.size(), 3u);
    ASSERT_GT(s.stepUntil([&] { return PlayerTestAccess::isLanded(s.hero()); }, 120), 0);
    s.t.step(10);
    // On the second column, which has scored its one landing.
    fullJump(s);
    ASSERT_GT(s.stepUntil([&] { return PlayerTestAccess::isLanded(s.hero()); }, 240), 0);
    ASSERT_EQ(s.heroObject().parent(), columns[1]);
    ASSERT_EQ(GameControllerTestAccess::currentDistance(s.controller()), 1);
    s.t.step(10);
    s.t.clearMessages();
    const std::size_t launches = s.played("endJump");

    switch (GetParam().launch) {
        case Launch::TapInOneFrame:
            s.t.press("Jump");
            s.t.release("Jump");
            s.t.step();
            break;
        case Launch::HeldOneFrame:
            s.t.press("Jump");
            s.t.step();
            s.t.release("Jump");
            s.t.step();
            break;
        case Launch::PressedAndReleasedWhilePaused:
            s.t.press("Cancel");
            s.t.step();
            s.t.release("Cancel");
            s.t.press("Jump");
            s.t.step();
            s.t.release("Jump");
            s.t.step(5);
            ASSERT_TRUE(GameControllerTestAccess::isPaused(s.controller()));
            s.unpause();
            break;
    }
    ASSERT_EQ(s.t.messagesNamed("EndJump").size(), 1u) << "the release reached the character";
    ASSERT_EQ(s.played("endJump"), launches + 1) << "and launched it";
    const int settled = s.stepUntil([&] { return PlayerTestAccess::isLanded(s.hero()); }, 120);
    ASSERT_GT(settled, 0) << "stranded: never landed again; at " << str(s.heroObject().position()) << " moving "
                          << str(s.heroBody().velocity());
    EXPECT_EQ(landingRoad(s), (std::vector<std::string>{"PlayerLanded→Hero"})) << "landed again, not scored again";
    EXPECT_EQ(s.heroObject().parent(), columns[1]) << "carried by its column again";
    EXPECT_EQ(GameControllerTestAccess::currentDistance(s.controller()), 1);
    EXPECT_EQ(GameControllerTestAccess::lastLandedObject(s.controller()), columns[1]);

    // And the next jump goes on as any other.
    s.t.step(10);
    s.t.clearMessages();
    fullJump(s);
    ASSERT_GT(s.stepUntil([&] { return PlayerTestAccess::isLanded(s.hero()); }, 240), 0)
        << "the character never landed; it is at " << str(s.heroObject().position());
    EXPECT_EQ(landingRoad(s),
              (std::vector<std::string>{"PlayerLanded→Hero", "ChangeScore→Hero", "ChangeScore→GameController"}));
    EXPECT_EQ(s.heroObject().parent(), columns[2]);
    EXPECT_EQ(GameControllerTestAccess::currentDistance(s.controller()), 2);
}

INSTANTIATE_TEST_SUITE_P(, LaunchInPlace,
                         ::testing::Values(LaunchCase{"TapInOneFrame", Launch::TapInOneFrame},
                                           LaunchCase{"HeldOneFrame", Launch::HeldOneFrame},
                                           LaunchCase{"PressedAndReleasedWhilePaused",
                                                      Launch::PressedAndReleasedWhilePaused}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
