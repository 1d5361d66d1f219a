// The play controller on the test play scene: set-up, pause, the chosen
// character, column generation, level-ups and the per-frame step.
#include <algorithm>

#include <gtest/gtest.h>

#include "support/param_name.h"

#include "core/random/random.h"
#include "play/play_test_scene.h"
#include "progress/stored_keys.h"

using play_testing::GameControllerTestAccess;
using play_testing::PlayScene;
using play_testing::str;

namespace {

core::SceneObject& camera(PlayScene& s) { return *s.root("Main Camera"); }

TEST(GameControllerSetUp, StartsPausedAndThePauseButtonToggles) {
    PlayScene s;
    s.load();
    // Set before the step that runs the set-up, and different from 1, so that resuming at
    // gameSpeed can be told from resuming at normal speed.
    s.controller().gameSpeed = 1.5f;
    s.t.step();
    auto& time = s.t->time();
    EXPECT_EQ(time.timeScale(), 0.0f) << "every run starts paused";
    EXPECT_TRUE(GameControllerTestAccess::isPaused(s.controller()));
    EXPECT_TRUE(s.root("PauseCanvas")->activeSelf());
    EXPECT_FALSE(s.root("GameCanvas")->activeSelf());
    EXPECT_FALSE(s.root("GameOverCanvas")->activeSelf()) << "the game-over screen is hidden at set-up";

    s.unpause();
    EXPECT_EQ(time.timeScale(), 1.5f) << "resuming restores gameSpeed";
    EXPECT_FALSE(s.root("PauseCanvas")->activeSelf());
    EXPECT_TRUE(s.root("GameCanvas")->activeSelf());

    s.unpause();
    EXPECT_EQ(time.timeScale(), 0.0f) << "a second press pauses again";
    EXPECT_TRUE(s.root("PauseCanvas")->activeSelf());
    EXPECT_FALSE(s.root("GameCanvas")->activeSelf());

    // The third toggle in a row, so the game runs again; the message has to do the same as the
    // button.
    EXPECT_TRUE(s.t.scene().findRoot("GameController")->sendMessage("Unpause"));
    EXPECT_EQ(time.timeScale(), 1.5f) << "\"Unpause\" by message";
}

TEST(GameControllerSetUp, ReadsTheStoredRecordsAndPreparesThePowerups) {
    PlayScene s;
    // Stored before the set-up, which is when the records are read. The other scene's score is the
    // higher one, so a lookup that mixed up the scene names would show.
    s.t->prefs().setInt(Pillarleap::Keys::highScore("PlayTest"), 777);
    s.t->prefs().setInt(Pillarleap::Keys::highScore("OtherScene"), 999);
    s.t->prefs().setInt(Pillarleap::Keys::TotalPowerups, 5);
    s.load();
    s.runSetUps();
    auto& c = s.controller();
    EXPECT_EQ(GameControllerTestAccess::highScore(c), 777) << "the best score of this scene, by its name";
    EXPECT_EQ(GameControllerTestAccess::totalPowerups(c), 5);
    EXPECT_EQ(s.root("GameCanvas")->find("ScoreText")->getComponent<core::UIText>()->text(), "0");
    ASSERT_EQ(c.powerups.size(), 1u);
    // The set-up moves the configured duration of 10 into durationMax and clears duration, so no
    // powerup starts out running.
    EXPECT_EQ(c.powerups[0].durationMax, 10.0f);
    EXPECT_EQ(c.powerups[0].duration, 0.0f);
    EXPECT_FALSE(s.root("GameCanvas")->find("PowerupIcon")->activeSelf()) << "powerup icons are hidden at set-up";
}

TEST(GameControllerSetUp, RecordsComeFromSceneDataWithTheirDefaults) {
    PlayScene s;
    // Only loaded, with no set-up run, so these are the values from the scene data. That is why
    // duration is still 10 here, while the test above finds 0 after set-up.
    s.load();
    const auto& c = s.controller();
    ASSERT_EQ(c.powerups.size(), 1u);
    const auto& p = c.powerups[0];
    EXPECT_EQ(p.startFunction, "SetScoreMultiplier");
    EXPECT_EQ(p.startParamater, 2.0f);
    EXPECT_EQ(p.duration, 10.0f);
    EXPECT_EQ(p.endFunction, "SetScoreMultiplier");
    EXPECT_EQ(p.endParamater, 1.0f);
    EXPECT_EQ(p.icon.get(), s.root("GameCanvas")->find("PowerupIcon"));
    ASSERT_EQ(c.landingBonuses.size(), 2u);
    EXPECT_EQ(c.landingBonuses[0].landDistance, 0.5f);
    EXPECT_EQ(c.landingBonuses[0].bonusValue, 100);
    EXPECT_EQ(c.landingBonuses[1].landDistance, 1.5f);
    EXPECT_EQ(c.landingBonuses[1].bonusValue, 50);
    ASSERT_EQ(c.loopingBackground.size(), 1u);
    EXPECT_EQ(c.loopingBackground[0].backgroundObject.get(), s.root("Background"));
    EXPECT_EQ(c.loopingBackground[0].animationSpeed, 0.5f);
    EXPECT_EQ(c.loopingBackground[0].animationOffset, 0.25f);
}

// The index stored in the preferences, the one configured in the scene, and what must come of the
// two: index 0 is "Hero", 1 is "Rival". With 5 stored and 1 configured, 5 lies outside the list of
// two, so 1 becomes active and a warning is logged.
struct CharacterCase {
    const char* name;
    int stored;  // -100: nothing stored
    int configured;
    int active;
    bool warned;
};

void PrintTo(const CharacterCase& k, std::ostream* os) { *os << k.name; }

class GameControllerCharacter : public ::testing::TestWithParam<CharacterCase> {};

TEST_P(GameControllerCharacter, OnlyTheChosenCharacterIsActive) {
    const CharacterCase& k = GetParam();
    PlayScene s;
    // -100 leaves the key unset. It cannot be -1, because a stored -1 is a case of its own.
    if (k.stored != -100) s.t->prefs().setInt(Pillarleap::Keys::CurrentPlayer, k.stored);
    s.load();
    // After load(), so that the scene data does not overwrite it, and before the set-ups, which
    // make the choice.
    s.controller().currentPlayer = k.configured;
    s.runSetUps();
    // The controller's own field is corrected as well, so code that indexes the list with it later
    // stays within bounds.
    EXPECT_EQ(s.controller().currentPlayer, k.active);
    EXPECT_EQ(s.root("Hero")->activeSelf(), k.active == 0);
    EXPECT_EQ(s.root("Rival")->activeSelf(), k.active == 1);
    EXPECT_EQ(s.t.logCount("is not among the 2 of this scene") > 0, k.warned);
}

// A stored character that the scene does not list must not index past the
// list: the scene's own choice stands in, and the first when that is outside too.
INSTANTIATE_TEST_SUITE_P(, GameControllerCharacter,
                         ::testing::Values(CharacterCase{"NothingStored", -100, 0, 0, false},
                                           CharacterCase{"NothingStoredSceneChoosesSecond", -100, 1, 1, false},
                                           CharacterCase{"StoredSecond", 1, 0, 1, false},
                                           CharacterCase{"StoredPastTheList", 5, 1, 1, true},
                                           CharacterCase{"StoredNegative", -1, 1, 1, true},
                                           CharacterCase{"StoredAndConfiguredOutside", 7, 9, 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GameControllerColumns, SetUpWithDefaultsMakesTheFirstColumnAndTwentyAhead) {
    PlayScene s;
    s.load();
    s.runSetUps();
    const auto columns = s.columns();
    ASSERT_EQ(columns.size(), 21u);
    // The first column stands at a fixed place; random gaps and heights begin with the second.
    EXPECT_EQ(columns[0]->position(), (core::Vec3{0, -2, 0})) << str(columns[0]->position());
    EXPECT_EQ(GameControllerTestAccess::lastLandedObject(s.controller()), columns[0])
        << "before any landing the first column is the last landed on";
    // Starts at 1 because each gap is measured from the column before.
    for (std::size_t i = 1; i < columns.size(); ++i) {
        const float gap = columns[i]->position().x - columns[i - 1]->position().x;
        const float y = columns[i]->position().y;
        EXPECT_TRUE(gap >= 3 && gap <= 7) << "column " << i << " is " << gap << " from the one before";
        EXPECT_TRUE(y >= -4 && y <= 0) << "column " << i << " at height " << y;
        EXPECT_FALSE(columns[i]->getComponent<Pillarleap::PLPColumn>()->movingColumn);
    }

    // Every column gets the height range as its moving range; only the first loses its bonus.
    const auto& sent = s.t.messages();
    // Keeps the two kinds of message in the order they were sent, since that order is part of what
    // is checked.
    std::vector<std::string> names;
    for (const auto& m : sent)
        if (m.message == "SetMoveRange" || m.message == "NoBonus") names.push_back(m.message);
    // 21 moving ranges, one for each column, and a single "NoBonus".
    ASSERT_EQ(names.size(), 22u);
    EXPECT_EQ(names[0], "SetMoveRange");
    EXPECT_EQ(names[1], "NoBonus") << "the first column, right after its moving range";
    EXPECT_EQ(std::count(names.begin(), names.end(), "NoBonus"), 1);
    for (const auto& m : s.t.messagesNamed("SetMoveRange"))
        EXPECT_EQ(m.arg, core::Value(core::Vec2{-4, 0})) << m.arg.describe();

    const auto pickups = s.named("Pickup");
    // Of 21 columns the 8th and the 16th, at index 7 and 15, carry a pickup; the next would be due
    // on the 24th.
    ASSERT_EQ(pickups.size(), 2u) << "one pickup on every 8th column";
    EXPECT_EQ(pickups[0]->position(), columns[7]->position()) << str(pickups[0]->position());
    EXPECT_EQ(pickups[1]->position(), columns[15]->position()) << str(pickups[1]->position());
    EXPECT_EQ(pickups[0]->parent(), nullptr) << "a pickup is not attached to its column";
}

TEST(GameControllerColumns, DrawsInTheFixedOrderSoASeedReplaysTheRow) {
    PlayScene s;
    s.load();
    s.runSetUps();
    const auto columns = s.columns();
    ASSERT_EQ(columns.size(), 21u);
    // Moving test, template, gap, height per column; the pickup index when one is due.
    core::Random mirror(core::EngineConfig{}.seed);
    // The place of the first column, which is given and not drawn.
    core::Vec2 next{0, -2};
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // The call matters more than the check: it uses up the number that the moving test takes.
        // Without it the mirror would fall out of step and the later positions would not match.
        EXPECT_GE(mirror.value(), 0.0f);
        // The upper end of an integer range is left out, so with a single template the index can
        // only be 0. The call is still made to follow the controller's sequence of draws.
        EXPECT_EQ(mirror.range(0, 1), 0);
        // Checked before next is advanced: a column stands where the draws made for the previous
        // one put it.
        EXPECT_EQ(columns[i]->position(), (core::Vec3{next.x, next.y, 0})) << "column " << i;
        // The gap adds up along the row, while the height is drawn afresh and does not build on
        // the last one.
        next.x += mirror.range(3.0f, 7.0f);
        next.y = mirror.range(-4.0f, 0.0f);
        // i counts from 0, so the 8th column is index 7. The pickup's draw comes after the gap and
        // the height; taken earlier, it would shift both.
        if ((i + 1) % 8 == 0) {
            EXPECT_EQ(mirror.range(0, 1), 0);
        }
    }
    // After the last column the mirror holds the place of the 22nd, which the controller must have
    // ready.
    EXPECT_EQ(s.controller().nextColumnPosition, next) << str(s.controller().nextColumnPosition);
}

TEST(GameControllerColumns, NoColumnAndNoDrawForACountBelowOne) {
    PlayScene s;
    s.load();
    s.runSetUps();
    for (int count : {0, -3}) {
        const std::size_t before = s.columns().size();
        // A copy of the generator in its present state. If createColumn() drew anything, the two
        // would give different numbers below. It is taken anew in each round because that
        // comparison itself advances the scene's generator.
        core::Random expected = s.t->random();
        GameControllerTestAccess::createColumn(s.controller(), count, true);
        EXPECT_EQ(s.columns().size(), before) << "createColumn(" << count << ", true)";
        EXPECT_EQ(s.t->random().next(), expected.next()) << "createColumn(" << count << ", true) drew a random number";
    }
}

struct MovingChanceCase {
    float chance;
    bool moving;
};

void PrintTo(const MovingChanceCase& k, std::ostream* os) { *os << "chance " << k.chance; }

class GameControllerMovingColumns : public ::testing::TestWithParam<MovingChanceCase> {};

TEST_P(GameControllerMovingColumns, ChanceDecidesTheTemplateList) {
    PlayScene s;
    s.load();
    // Has to be set before the set-ups, which already create all 21 columns.
    s.controller().movingColumnChance = GetParam().chance;
    s.runSetUps();
    const auto columns = s.columns();
    ASSERT_EQ(columns.size(), 21u);
    for (std::size_t i = 0; i < columns.size(); ++i)
        EXPECT_EQ(columns[i]->getComponent<Pillarleap::PLPColumn>()->movingColumn, GetParam().moving)
            << "column " << i << " at chance " << GetParam().chance;
}

// The two ends: at 0 no column may move, and a chance above 1, which level-ups can reach as they
// set no ceiling, must simply mean every column.
INSTANTIATE_TEST_SUITE_P(, GameControllerMovingColumns,
                         ::testing::Values(MovingChanceCase{0.0f, false}, MovingChanceCase{1.5f, true}),
                         testing_support::PrintedName{});

struct LookAheadCase {
    float ahead;  // next column position minus camera x
    std::size_t added;
};

void PrintTo(const LookAheadCase& k, std::ostream* os) { *os << k.ahead << " ahead"; }

class GameControllerLookAhead : public ::testing::TestWithParam<LookAheadCase> {};

TEST_P(GameControllerLookAhead, OneColumnPerFrameWhenFewerThanAHundredUnitsLieAhead) {
    PlayScene s;
    s.load();
    s.runSetUps();
    const std::size_t before = s.columns().size();
    // Puts the camera exactly the wanted distance short of the next column's place, or past it
    // when the distance is negative.
    camera(s).setPosition({s.controller().nextColumnPosition.x - GetParam().ahead, 0, 0});
    // The game is paused, so the camera stays put. From 99 ahead, one new column adds a gap of at
    // least 3 and makes it 102 or more, so the next two frames add none. From -50, three gaps of
    // at most 7 reach -29, so each frame adds one.
    s.t.step(3);
    // Nothing is removed meanwhile: even at -50 the first column is at most 21 gaps of 7 plus 50,
    // or 197 units, behind the camera, within the 200 that are kept.
    EXPECT_EQ(s.columns().size() - before, GetParam().added) << GetParam().ahead << " units ahead";
}

INSTANTIATE_TEST_SUITE_P(, GameControllerLookAhead,
                         ::testing::Values(LookAheadCase{99, 1}, LookAheadCase{100, 0}, LookAheadCase{-50, 3}),
                         testing_support::PrintedName{});

// A level costs 1000 progress and the rest is kept: 999 raises nothing, 1000 leaves 0. With 2300
// and two updates, 1300 and then 300 are left after two levels.
struct LevelCase {
    int progress;
    int updates;
    int levels;
    int left;
};

void PrintTo(const LevelCase& k, std::ostream* os) { *os << "progress " << k.progress << ", " << k.updates << " updates"; }

class GameControllerLevels : public ::testing::TestWithParam<LevelCase> {};

TEST_P(GameControllerLevels, EachScoreUpdateRaisesAtMostOneLevel) {
    const LevelCase& k = GetParam();
    PlayScene s;
    s.load();
    s.runSetUps();
    auto& c = s.controller();
    // The accessor returns a reference, so this sets the controller's own counter without playing
    // any landings.
    GameControllerTestAccess::levelProgress(c) = k.progress;
    for (int i = 0; i < k.updates; ++i) s.t.scene().findRoot("GameController")->sendMessage("UpdateScore");
    EXPECT_EQ(GameControllerTestAccess::levelProgress(c), k.left);
    // Both values start at 0 and grow with each level, by 0.05 and 0.2; two levels give 0.1 and
    // 0.4.
    EXPECT_FLOAT_EQ(c.movingColumnChance, 0.05f * static_cast<float>(k.levels));
    EXPECT_FLOAT_EQ(c.columnHeightRange.y, 0.2f * static_cast<float>(k.levels));
    EXPECT_EQ(c.columnHeightRange.x, -4.0f) << "the lower bound is held at columnHeightMax.x";
    EXPECT_EQ(s.played("levelUp"), static_cast<std::size_t>(k.levels));
}

// 900 progress and a landing worth 1400 leave 2300: one level now, one more at the next update.
INSTANTIATE_TEST_SUITE_P(, GameControllerLevels,
                         ::testing::Values(LevelCase{2300, 1, 1, 1300}, LevelCase{2300, 2, 2, 300},
                                           LevelCase{999, 1, 0, 999}, LevelCase{1000, 1, 1, 0}),
                         testing_support::PrintedName{});

TEST(GameControllerLevelLimit, FiveLevelUpsFromTheDefaultsReachTheHeightLimit) {
    PlayScene s;
    s.load();
    s.runSetUps();
    auto& c = s.controller();
    core::SceneObject& host = *s.t.scene().findRoot("GameController");
    // Five steps of 0.2 take the upper bound from 0 to its limit of 1, and five of 0.05 take the
    // chance to 0.25.
    for (int i = 0; i < 5; ++i) host.sendMessage("LevelUp");
    EXPECT_FLOAT_EQ(c.columnHeightRange.x, -4);
    EXPECT_FLOAT_EQ(c.columnHeightRange.y, 1);
    EXPECT_FLOAT_EQ(c.movingColumnChance, 0.25f);
    host.sendMessage("LevelUp");
    // Compared exactly, because a held bound takes the limit's own value; a sixth step without the
    // limit would give 1.2.
    EXPECT_EQ(c.columnHeightRange, (core::Vec2{-4, 1})) << "held at columnHeightMax: " << str(c.columnHeightRange);
    EXPECT_FLOAT_EQ(c.movingColumnChance, 0.3f) << "the chance has no upper limit";
}

struct FollowCase {
    float cameraX;
    float velocityX;
};

void PrintTo(const FollowCase& k, std::ostream* os) { *os << "camera at " << k.cameraX; }

class GameControllerFollow : public ::testing::TestWithParam<FollowCase> {};

// The camera is driven towards the character, and the background layers play
// at animationSpeed (0.5 in the test scene) times its speed, also while paused.
TEST_P(GameControllerFollow, CameraFollowsByVelocityAndBackgroundsScrollWithIt) {
    PlayScene s;
    s.load();
    s.runSetUps();
    // Looked up after the set-up, which starts the layer at its offset; the same state is read
    // again after the step for its speed.
    auto* state = s.root("Background")->getComponent<core::Animation>()->state("backgroundScroll");
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(state->enabled) << "each layer plays after set-up";
    EXPECT_EQ(state->time, 0.25f) << "from its own offset";

    camera(s).setPosition({GetParam().cameraX, 0, 0});
    s.t.step();
    // The velocity is checked, not the position, because the paused game does not move the camera.
    // It is ten times the distance to the character: from -2 to 0 gives 20.
    const core::Vec2 v = camera(s).getComponent<core::Rigidbody2D>()->velocity();
    EXPECT_FLOAT_EQ(v.x, GetParam().velocityX) << "camera at " << GetParam().cameraX << ", character at 0";
    // The sign is kept, so a camera moving back at -20 plays the layer backwards at -10.
    EXPECT_FLOAT_EQ(state->speed, 0.5f * GetParam().velocityX);
}

INSTANTIATE_TEST_SUITE_P(, GameControllerFollow,
                         ::testing::Values(FollowCase{0, 0}, FollowCase{-2, 20}, FollowCase{2, -20}),
                         testing_support::PrintedName{});

// An endless run keeps only what its rules still need: the columns and
// pickups the camera has left well behind go, all but the column a continue
// would put the character back on.
TEST(GameControllerLongRun, WhatTheCameraLeftBehindIsRemovedButTheColumnToContinueFrom) {
    PlayScene s;
    s.load();
    s.runSetUps();
    const auto columns = s.columns();
    ASSERT_EQ(columns.size(), 21u);
    // References and not the pointers in columns, because most of those objects are gone after the
    // steps and only a reference can tell.
    core::ObjectRef continueFrom(columns[2]);
    core::ObjectRef kept(columns[19]);
    // This makes the third column the one to continue from. Without it that would still be the
    // first column.
    s.host().sendMessage("ChangeScore", core::Value(columns[2]));  // the last column landed on
    ASSERT_EQ(GameControllerTestAccess::lastLandedObject(s.controller()), columns[2]);
    constexpr float keptBehind = 200;  // world units behind the camera still kept
    // Puts the 20th column exactly on the limit, where it must still be kept. The 19th is at least
    // 3 units further back and has to go.
    const float cameraX = columns[19]->position().x + keptBehind;
    camera(s).setPosition({cameraX, 0, 0});
    // Level with the camera, so the follow velocity is 0 and the limit does not shift.
    s.heroObject().setPosition({cameraX, 0, 0});
    s.t.step(2);
    EXPECT_TRUE(continueFrom.get()) << "a continue goes back to it";
    EXPECT_TRUE(kept.get()) << "within " << keptBehind << " of the camera";
    for (core::SceneObject* c : s.columns()) {
        // The half unit allows for rounding and small movement. Columns newly made ahead of the
        // row pass this test too.
        EXPECT_TRUE(c == continueFrom.get() || c->position().x >= camera(s).position().x - keptBehind - 0.5f)
            << "a column at " << c->position().x << " with the camera at " << camera(s).position().x;
    }
    // Two frames add at most the 22nd and 23rd columns, and the next pickup is due on the 24th, so
    // no new one can appear here.
    EXPECT_TRUE(s.named("Pickup").empty()) << "the pickups on the 8th and 16th columns went with them";
    // The next landing lets the old column go too.
    s.host().sendMessage("ChangeScore", core::Value(kept.get()));
    s.t.step(1);
    EXPECT_FALSE(continueFrom.get());
}

// Far along, the world is moved back by a whole multiple of 1024 units, every
// world object together: what the game compares (the camera and the
// character, the columns, the next column's place) keeps its distances, and
// the screens stay where they are.
TEST(GameControllerLongRun, FarAlongTheWorldMovesBackTowardsTheOriginAsAWhole) {
    PlayScene s;
    s.load();
    s.runSetUps();
    const float from = 3000.25f;
    // Columns, pickups, the next place and the camera all go forward by the same distance, so the
    // row looks to the controller as it did after set-up, only far from the origin.
    for (core::SceneObject* c : s.columns()) c->setPosition(c->position() + core::Vec3{from, 0, 0});
    for (core::SceneObject* p : s.named("Pickup")) p->setPosition(p->position() + core::Vec3{from, 0, 0});
    // A reference, so the checks after the step read the value the controller has moved.
    auto& next = s.controller().nextColumnPosition;
    next.x += from;
    camera(s).setPosition({from, 0, 0});
    // Half a unit off the camera and at a height other than 0, so a shift that snapped one to the
    // other or touched the height would show. -1.5 also stays above the death line at -2.
    s.heroObject().setPosition({from + 0.5f, -1.5f, 0});
    const auto before = s.columns();
    std::vector<float> xs;
    for (core::SceneObject* c : before) xs.push_back(c->position().x);
    const float nextBefore = next.x;
    const core::Vec3 canvasBefore = s.root("GameCanvas")->position();

    s.t.step(1);
    // The largest multiple of 1024 that fits into 3000.25 is 2 x 1024, which leaves the camera at
    // 952.25.
    const float by = 2048;
    EXPECT_FLOAT_EQ(camera(s).position().x, from - by);
    EXPECT_FLOAT_EQ(s.heroObject().position().x, from + 0.5f - by);
    EXPECT_FLOAT_EQ(s.heroObject().position().y, -1.5f) << "only the forward axis moves";
    EXPECT_FLOAT_EQ(next.x, nextBefore - by);
    const auto after = s.columns();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) EXPECT_FLOAT_EQ(after[i]->position().x, xs[i] - by) << i;
    EXPECT_EQ(s.root("GameCanvas")->position(), canvasBefore) << "a screen is not of the world";
    // At 952.25 not even one full 1024 can be taken off, so a second frame must change nothing.
    s.t.step(1);
    EXPECT_FLOAT_EQ(camera(s).position().x, from - by) << "once: below the mark it stays";
}

struct DeathLineCase {
    float y;
    std::size_t dies;
};

void PrintTo(const DeathLineCase& k, std::ostream* os) { *os << "height " << k.y; }

class GameControllerDeathLine : public ::testing::TestWithParam<DeathLineCase> {};

TEST_P(GameControllerDeathLine, DieEveryFrameStrictlyBelowTheLine) {
    PlayScene s;
    s.load();
    s.t.step();  // set-up: paused, so the character stays where it is put
    // Drops what the set-up sent, so only the three frames below are counted.
    s.t.clearMessages();
    s.heroObject().setPosition({0, GetParam().y, 0});
    s.t.step(3);
    EXPECT_EQ(s.t.messagesNamed("Die").size(), GetParam().dies) << "character at height " << GetParam().y;
}

// -2 has an exact float value, so the middle case lies precisely on the line and tests that the
// comparison is strict.
INSTANTIATE_TEST_SUITE_P(, GameControllerDeathLine,
                         ::testing::Values(DeathLineCase{-2.01f, 3}, DeathLineCase{-2.0f, 0},
                                           DeathLineCase{-1.99f, 0}),
                         testing_support::PrintedName{});

TEST(GameControllerControls, JumpAndRescaleMessagesGoToTheActiveCharacter) {
    PlayScene s;
    s.load();
    // Auto jump is on unless changed, so false shows that the flag's current value is passed on.
    s.controller().playerAutoJump = false;
    // The set-up chooses the active character, so it has to run before any message can be passed
    // on.
    s.t.step();
    s.t.clearMessages();
    core::SceneObject& host = *s.t.scene().findRoot("GameController");
    host.sendMessage("StartJump");
    host.sendMessage("EndJump");
    host.sendMessage("RescalePlayer", core::Value(0.5f));
    const auto& sent = s.t.messages();
    // Each message is recorded twice: at the even index as sent to the controller, and at the odd
    // index after it as passed on to the character.
    ASSERT_EQ(sent.size(), 6u);
    EXPECT_EQ(sent[1].target, "Hero");
    EXPECT_EQ(sent[1].message, "StartJump");
    EXPECT_EQ(sent[1].arg, core::Value(false)) << "carries playerAutoJump";
    EXPECT_EQ(sent[3].message, "EndJump");
    EXPECT_EQ(sent[5].message, "Rescale");
    EXPECT_EQ(sent[5].arg, core::Value(0.5f));
    // The character must really handle all three; a message nobody takes would be logged.
    EXPECT_EQ(s.t.logCount("has no receiver"), 0u);
}

}  // namespace
