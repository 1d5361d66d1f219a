// The column: bobbing over its moving range, and which collisions are landings.
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "core/physics/collision_2d.h"
#include "core/physics/physics_module.h"
#include "core/physics/rigidbody_2d.h"
#include "core/sleep/tree_sleep.h"
#include "objects/object_components.h"
#include "play/play_test_scene.h"
#include "support/game.h"

using play_testing::PlayScene;
using play_testing::str;

namespace {

// The game's engine with the object components only, scenes from JSON text.
testing_support::TestEngine objectsEngine() {
    return testing_support::testEngineOf(
        testing_support::TestGame::engineOf({}).size(64, 64).components(Pillarleap::ComponentFamily::Objects));
}

// Tests PLPColumn alone in small TestEngine scenes and as part of the full PlayScene. The motion
// tests send it a range with "SetMoveRange" and follow its height from frame to frame. The landing
// tests hand a Collision2D straight to onCollisionEnter, while the side contact and top launch
// tests let real physics produce the contacts. Landings are read from the recorded "PlayerLanded"
// and "ChangeScore" messages and from the character's parent, which is the column while it is
// carried. Messages are cleared before a measured part so that earlier landings do not count.
constexpr const char* columnScene = R"({"objects": [
  {"name": "Column", "position": [3, 5, 0], "components": [{"type": "PLPColumn", "movingColumn": true}]}
]})";

// `range.x` is the lowest height and `range.y` the highest. With `moving` false the range is still
// sent but must have no effect.
struct RangeCase {
    const char* name;
    core::Vec2 range;
    bool moving;
};

// GoogleTest finds PrintTo by the argument's type and uses it to show the case name in place of
// the raw bytes of the struct.
void PrintTo(const RangeCase& k, std::ostream* os) { *os << k.name; }

class ColumnMotion : public ::testing::TestWithParam<RangeCase> {};

TEST_P(ColumnMotion, StaysInItsRangeAndRepeatsEveryTwoPiSeconds) {
    const RangeCase& k = GetParam();
    testing_support::TestEngine t = objectsEngine();
    t.loadScene(columnScene);
    core::SceneObject& column = t.object("Column");
    column.getComponent<Pillarleap::PLPColumn>()->movingColumn = k.moving;
    column.sendMessage("SetMoveRange", core::Value(k.range));
    t.step();

    const float lowest = k.moving ? k.range.x : 5.0f;
    const float highest = k.moving ? k.range.y : 5.0f;
    float seenLow = 1e9f, seenHigh = -1e9f;
    for (int i = 0; i < 400; ++i) {  // more than one period at 1/60 s a frame
        t.step();
        const core::Vec3 p = column.position();
        ASSERT_EQ(p.x, 3.0f) << "only the height changes";
        ASSERT_TRUE(p.y >= lowest - 1e-5f && p.y <= highest + 1e-5f)
            << "height " << p.y << " outside " << str(k.range) << " after " << t->time().timeSinceStart() << " s";
        seenLow = std::min(seenLow, p.y);
        seenHigh = std::max(seenHigh, p.y);
    }
    EXPECT_NEAR(seenLow, lowest, 1e-3f) << "swings down to the bottom of its range";
    EXPECT_NEAR(seenHigh, highest, 1e-3f) << "and up to the top";

    // One period of game time later the height is the same.
    const float before = column.position().y;
    const double period = 2 * std::numbers::pi;
    for (int i = 0; i < 40; ++i) t->frame(period / 40);
    EXPECT_NEAR(column.position().y, before, 1e-4f) << "after 2π seconds";

    // Paused (time scale 0), it stands still however long the pause lasts.
    t.step(17);
    const float paused = column.position().y;
    t->time().setTimeScale(0);
    t.step(90);
    EXPECT_EQ(column.position().y, paused) << "moved while paused";
}

TEST(ColumnSleep, WakingFromSleepItStandsAtTheHeightOfThatMoment) {
    testing_support::TestEngine t = objectsEngine();
    t.loadScene(columnScene);
    core::SceneObject& column = t.object("Column");
    column.sendMessage("SetMoveRange", core::Value(core::Vec2{-4, 0}));
    t.step(2);
    core::putTreeToSleep(t.engine(), column);
    const float asleep = column.position().y;
    t.step(30);
    ASSERT_EQ(column.position().y, asleep) << "no motion while asleep";
    core::wakeTree(t.engine(), column, 0.5);
    const float woken = column.position().y;
    // The frame's own step at the same moment must find it already there.
    t->time().setTimeScale(0);
    t.step(1);
    EXPECT_EQ(column.position().y, woken);
}

// "EmptyRange" moves between two equal ends and so must rest at 0, not at its scene height of 5.
// "NotMoving" has the same range as the first case, which leaves the flag as the only difference.
INSTANTIATE_TEST_SUITE_P(, ColumnMotion,
                         ::testing::Values(RangeCase{"FromMinusFourToZero", {-4, 0}, true},
                                           RangeCase{"EmptyRange", {0, 0}, true},
                                           RangeCase{"NotMoving", {-4, 0}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct LandingCase {
    const char* name;
    const char* tag;
    float aboveColumn;  // the character's origin height over the column's
    bool landed;
};

void PrintTo(const LandingCase& k, std::ostream* os) { *os << k.name; }

class ColumnLanding : public ::testing::TestWithParam<LandingCase> {};

// Collisions are handed to the column directly: whether one counts is
// decided by the tag and the two origins alone.
TEST_P(ColumnLanding, OnlyAPlayerAboveTheColumnsOriginLands) {
    const LandingCase& k = GetParam();
    PlayScene s;
    s.load();
    s.t.step();  // paused: nothing moves by itself
    // The second column, because the first one gives no score even for a valid landing; see
    // ColumnFirstLanding below.
    core::SceneObject* column = s.columns()[1];
    core::SceneObject& hero = s.heroObject();
    hero.setTag(k.tag);
    // The sideways offset of 0.3 is there for the later check that becoming a child of the column
    // does not shift the character.
    hero.setPosition(column->position() + core::Vec3{0.3f, k.aboveColumn, 0});
    core::Collision2D hit;
    hit.gameObject = &hero;
    hit.rigidbody = &s.heroBody();
    // Loading and the first step may have sent messages of their own; from here on only the
    // collision's are counted.
    s.t.clearMessages();

    column->getComponent<Pillarleap::PLPColumn>()->onCollisionEnter(hit);
    EXPECT_EQ(s.t.messagesNamed("PlayerLanded").size(), k.landed ? 1u : 0u);
    EXPECT_EQ(s.t.messagesNamed("ChangeScore").size(), k.landed ? 2u : 0u) << "to the character, relayed on";
    EXPECT_EQ(hero.parent() == column, k.landed);
    if (k.landed) {
        EXPECT_NEAR(hero.position().x, column->position().x + 0.3f, 1e-5f) << "made a child in place";
        s.t.clearMessages();
        // The same collision again: a repeated landing is still reported to the character, but the
        // column's bonus is already spent.
        column->getComponent<Pillarleap::PLPColumn>()->onCollisionEnter(hit);
        EXPECT_EQ(s.t.messagesNamed("PlayerLanded").size(), 1u);
        EXPECT_TRUE(s.t.messagesNamed("ChangeScore").empty()) << "the second landing gives no score";
    }
}

// "Level" shows that the comparison is strict, since equal heights are no landing. "NotAPlayer"
// uses the same height as "Above", so only the tag can reject it.
INSTANTIATE_TEST_SUITE_P(, ColumnLanding,
                         ::testing::Values(LandingCase{"Above", "Player", 0.25f, true},
                                           LandingCase{"Level", "Player", 0.0f, false},
                                           LandingCase{"FromBelow", "Player", -3.0f, false},
                                           LandingCase{"NotAPlayer", "Untagged", 0.25f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ColumnFirstLanding, TheFirstColumnNeverScores) {
    PlayScene s;
    s.load();
    s.t.step();
    core::SceneObject* first = s.columns()[0];
    core::SceneObject& hero = s.heroObject();
    // The same height as the "Above" case, so the landing itself is valid and only the score may
    // be missing.
    hero.setPosition(first->position() + core::Vec3{0, 0.25f, 0});
    core::Collision2D hit;
    hit.gameObject = &hero;
    hit.rigidbody = &s.heroBody();
    s.t.clearMessages();
    first->getComponent<Pillarleap::PLPColumn>()->onCollisionEnter(hit);
    EXPECT_EQ(s.t.messagesNamed("PlayerLanded").size(), 1u);
    EXPECT_TRUE(s.t.messagesNamed("ChangeScore").empty()) << "\"NoBonus\" took its bonus away";
}

}  // namespace

// A character that met the column's side and then ended up resting on its top
// without ever leaving it starts no new contact; it is landed all the same,
// so it can jump on instead of being stuck there.
TEST(ColumnSideContact, ACharacterThatEndsUpOnTopFromTheSideIsLanded) {
    testing_support::TestEngine t = objectsEngine();
    t.loadScene(R"({"objects": [
      {"name": "Column", "components": [{"type": "PLPColumn"},
        {"type": "BoxCollider2D", "size": [2, 10], "offset": [0, -5]}]},
      {"name": "Hero", "tag": "Player", "position": [-1.24, -1, 0], "components": [
        {"type": "Rigidbody2D", "gravityScale": 0, "fixedRotation": true},
        {"type": "BoxCollider2D", "size": [0.5, 0.5]}]}
    ]})");
    core::SceneObject& hero = t.object("Hero");
    auto* body = hero.getComponent<core::Rigidbody2D>();
    body->setVelocity({1, 0});
    t.step(10);
    EXPECT_TRUE(t.messagesNamed("PlayerLanded").empty()) << "a contact from the side is not a landing";

    // Onto the top, still touching, no longer moving.
    body->setVelocity({0, 0});
    hero.setPosition({-0.8f, 0.245f, 0});
    t.step(5);
    EXPECT_EQ(t.messagesNamed("PlayerLanded").size(), 1u);
    EXPECT_EQ(hero.parent(), &t.object("Column")) << "and carried by the column like any landed character";
}

// A character carried by a column is launched from its top (detached, the
// launch velocity set, as the character's launch does). A launch too weak to
// leave the top begins no new contact, so the column itself must land it
// again; one that leaves is not landed while it rises, and is watched no more.
struct TopLaunchCase {
    const char* name;
    bool movingColumn;
    // Set directly as the body's velocity, in units per second.
    core::Vec2 launch;
    bool landsAgain;
};

void PrintTo(const TopLaunchCase& k, std::ostream* os) { *os << k.name; }

class ColumnTopLaunch : public ::testing::TestWithParam<TopLaunchCase> {};

TEST_P(ColumnTopLaunch, ALaunchThatStaysOnTopIsLandedAgainOnce) {
    const TopLaunchCase& k = GetParam();
    testing_support::TestEngine t = objectsEngine();
    t.loadScene(R"({"objects": [
      {"name": "Column", "components": [{"type": "PLPColumn"},
        {"type": "BoxCollider2D", "size": [2, 10], "offset": [0, -5]}]},
      {"name": "Hero", "tag": "Player", "position": [-0.5, 0.3, 0], "components": [
        {"type": "Rigidbody2D", "gravityScale": 4, "fixedRotation": true},
        {"type": "BoxCollider2D", "size": [0.5, 0.5]}]}
    ]})");
    core::SceneObject& column = t.object("Column");
    column.getComponent<Pillarleap::PLPColumn>()->movingColumn = k.movingColumn;
    column.sendMessage("SetMoveRange", core::Value(core::Vec2{-0.5f, 0.5f}));
    core::SceneObject& hero = t.object("Hero");
    t.step(30);
    ASSERT_EQ(t.messagesNamed("PlayerLanded").size(), 1u) << "dropped onto the top";
    ASSERT_EQ(t.messagesNamed("ChangeScore").size(), 1u);
    t.step(30);
    ASSERT_EQ(t.messagesNamed("PlayerLanded").size(), 1u) << "a carried character is not landed again and again";
    ASSERT_EQ(hero.parent(), &column);

    t.clearMessages();
    hero.setParent(nullptr, true);
    hero.getComponent<core::Rigidbody2D>()->setVelocity(k.launch);
    for (int i = 0; i < 90 && hero.parent() != &column; ++i) {
        t.step();
        ASSERT_FALSE(hero.parent() == &column && hero.getComponent<core::Rigidbody2D>()->velocity().y > 0.01f)
            << "landed while still rising";
    }
    t.step(30);
    EXPECT_EQ(t.messagesNamed("PlayerLanded").size(), k.landsAgain ? 1u : 0u)
        << "the character is at " << str(hero.position()) << ", the column at " << str(column.position());
    EXPECT_TRUE(t.messagesNamed("ChangeScore").empty()) << "a column scores only its first landing";
    EXPECT_EQ(hero.parent() == &column, k.landsAgain);
}

// Gravity is 4 × 9.81 = 39.24. A hop at 0.5 rises only about 0.003 and is over in some 0.025 s. A
// jump at 10 lasts about 0.51 s and travels 2.04 sideways, from -0.5 to 1.54, which is past the
// column's right edge at 1.
INSTANTIATE_TEST_SUITE_P(
    , ColumnTopLaunch,
    ::testing::Values(TopLaunchCase{"NoUpwardSpeed", false, {4, 0}, true},
                      TopLaunchCase{"NoUpwardSpeedOnAMovingColumn", true, {4, 0}, true},
                      TopLaunchCase{"AHopThatBarelyLeaves", false, {0, 0.5f}, true},
                      TopLaunchCase{"AJumpOffTheColumn", false, {4, 10}, false}),
    [](const auto& info) { return std::string(info.param.name); });
