// Scoring a landing: the landing-bonus table of the test scene ((0.5, 100)
// and (1.5, 50)), the perfect-landing streak and its record, the multiplier
// and the bonus label. Landings are sent as the character sends them, with a
// landed object placed at a chosen horizontal distance from the character.
#include <gtest/gtest.h>

#include <iterator>
#include <limits>

#include "play/play_test_scene.h"
#include "progress/stored_keys.h"

using play_testing::GameControllerTestAccess;
using play_testing::PlayScene;
using play_testing::str;

namespace {

// Stands for an absent key on both sides of a case: as the starting record it means nothing is
// written, as the final one it demands that the key does not exist. It is also the default given
// to getInt, so a lost key reads as -1 and cannot pass for a real record.
constexpr int nothingStored = -1;

// Scores, labels and streaks are read at the index of the landing, so each needs one entry per
// distance. There must be at least one landing, since the last score is also used for the level
// progress.
struct ScoringCase {
    const char* name;
    int multiplier;
    int storedLongest;  // nothingStored: a fresh store
    // Signed offsets from the character along x; a column behind it scores like one ahead, so -1.5
    // earns the same 50 as 1.5 would.
    std::vector<float> distances;
    // After each landing in turn:
    std::vector<int> scores;
    // The text showing after the landing, so a landing without points repeats the previous one.
    std::vector<std::string> labels;
    std::vector<int> streaks;
    // At the end:
    std::vector<core::Value> perfectMessages;
    int storedLongestAfter;  // nothingStored: the key is still absent
};

void PrintTo(const ScoringCase& k, std::ostream* os) { *os << k.name; }

class Scoring : public ::testing::TestWithParam<ScoringCase> {};

TEST_P(Scoring, LandingsScoreByDistanceStreakAndMultiplier) {
    const ScoringCase& k = GetParam();
    PlayScene s;
    // Written before the scene loads, so that the record is already there whenever the controller
    // reads it.
    if (k.storedLongest != nothingStored) s.t->prefs().setInt(Pillarleap::Keys::LongestStreak, k.storedLongest);
    s.load();
    s.t.step();
    auto& c = s.controller();
    s.host().sendMessage("SetScoreMultiplier", core::Value(static_cast<float>(k.multiplier)));
    // Stops the case here, because a wrong multiplier would make every later score fail too.
    ASSERT_EQ(GameControllerTestAccess::scoreMultiplier(c), k.multiplier) << "a whole real reaches the int parameter";
    s.t.clearMessages();

    // Read once: no step runs inside the loop, so the character stays put and each effect must be
    // visible as soon as sendMessage returns.
    const float heroX = s.heroObject().position().x;
    for (std::size_t i = 0; i < k.distances.size(); ++i) {
        core::SceneObject& landed = s.t.scene().createObject("Landed" + std::to_string(i));
        landed.setPosition({heroX + k.distances[i], -2, 0});
        // Goes to the character, which passes it on to the controller; the last test checks that
        // path.
        s.heroObject().sendMessage("ChangeScore", core::Value(&landed));
        const std::string at = "landing " + std::to_string(i + 1) + " at " + std::to_string(k.distances[i]);
        EXPECT_EQ(c.score, k.scores[i]) << at;
        EXPECT_EQ(s.text("GameCanvas/ScoreText"), std::to_string(k.scores[i])) << at;
        EXPECT_EQ(s.text("BonusLabel/Text"), k.labels[i]) << at;
        EXPECT_EQ(GameControllerTestAccess::currentStreak(c), k.streaks[i]) << at;
        EXPECT_EQ(GameControllerTestAccess::lastLandedObject(c), &landed) << at << ", scored or not";
        EXPECT_EQ(GameControllerTestAccess::currentDistance(c), static_cast<int>(i + 1)) << at << ", scored or not";
    }
    std::vector<core::Value> perfect;
    for (const auto& m : s.t.messagesNamed("PerfectLanding")) {
        EXPECT_EQ(m.target, "Hero");
        perfect.push_back(m.arg);
    }
    // Each message carries the streak reached, so both the values and their order count.
    EXPECT_EQ(perfect, k.perfectMessages);
    // The points fill the level progress too, which gives up 1000 at each level-up.
    EXPECT_EQ(GameControllerTestAccess::levelProgress(c), k.scores.back() % 1000);
    const auto& prefs = s.t->prefs();
    // The record is written when a streak ends, not while it grows: three perfect landings in a
    // fresh store leave no key, while a streak of 4 broken by an ordinary landing replaces a
    // stored 2.
    if (k.storedLongestAfter == nothingStored) EXPECT_FALSE(prefs.hasKey(Pillarleap::Keys::LongestStreak));
    else EXPECT_EQ(prefs.getInt(Pillarleap::Keys::LongestStreak, nothingStored), k.storedLongestAfter);
    EXPECT_EQ(s.t.logCount("has no receiver"), 0u);
}

using V = core::Value;

// A perfect landing earns 100 × multiplier × streak: at multiplier 2, 200 + 400 + 600 gives 1200.
// An ordinary one earns 50 × multiplier and resets the streak, so 1.2 at multiplier 2 gives 100.
INSTANTIATE_TEST_SUITE_P(
    , Scoring,
    ::testing::Values(
        // 0.5 is exactly the perfect entry's distance and still counts for it.
        ScoringCase{"ThreePerfectLandings", 1, nothingStored, {0, 0.3f, 0.5f}, {100, 300, 600},
                    {"+100", "+200 2X", "+300 3X"}, {1, 2, 3}, {V(1), V(2), V(3)}, nothingStored},
        ScoringCase{"ThreePerfectLandingsAtMultiplierTwo", 2, nothingStored, {0, -0.3f, 0.1f}, {200, 600, 1200},
                    {"+200", "+400 2X", "+600 3X"}, {1, 2, 3}, {V(1), V(2), V(3)}, nothingStored},
        ScoringCase{"AnOrdinaryLandingEndsAStreakOfFourAndStoresIt", 1, 2, {0, 0, 0, 0, 1.0f},
                    {100, 300, 600, 1000, 1050}, {"+100", "+200 2X", "+300 3X", "+400 4X", "+50"}, {1, 2, 3, 4, 0},
                    {V(1), V(2), V(3), V(4)}, 4},
        ScoringCase{"AStreakShorterThanTheRecordIsNotStored", 1, 9, {0, 0, -1.5f}, {100, 300, 350},
                    {"+100", "+200 2X", "+50"}, {1, 2, 0}, {V(1), V(2)}, 9},
        ScoringCase{"AnOrdinaryLandingAtMultiplierTwo", 2, nothingStored, {1.2f}, {100}, {"+100"}, {0}, {},
                    nothingStored},
        // Farther than every entry: no points, no new label, the streak goes on.
        ScoringCase{"ALandingFartherThanEveryEntry", 1, nothingStored, {0, 0, 1.6f, 0}, {100, 300, 300, 600},
                    {"+100", "+200 2X", "+200 2X", "+300 3X"}, {1, 2, 2, 3}, {V(1), V(2), V(3)}, nothingStored}),
    [](const auto& info) { return std::string(info.param.name); });

// Bonuses from data near the ends of an int, times a streak and a
// multiplier: the score stops at the end instead of wrapping, and so does
// the best score stored at the game over.
struct HugeBonusCase {
    const char* name;
    int bonus;
    int score;      // after each of the landings
    const char* label;
    int storedBest; // nothingStored: the key is still absent
};

void PrintTo(const HugeBonusCase& k, std::ostream* os) { *os << k.name; }

class HugeBonus : public ::testing::TestWithParam<HugeBonusCase> {};

TEST_P(HugeBonus, TheScoreStopsAtTheEndOfAnIntAndItsBestIsStoredSo) {
    const HugeBonusCase& k = GetParam();
    PlayScene s;
    s.load();
    for (auto& entry : s.controller().landingBonuses) entry.bonusValue = k.bonus;
    s.t.step();
    s.unpause();
    auto& c = s.controller();
    s.host().sendMessage("SetScoreMultiplier", core::Value(3.0f));
    const float heroX = s.heroObject().position().x;
    // Three perfect landings (a streak of 3), then an ordinary one.
    const float distances[] = {0, 0, 0, 1.0f};
    for (std::size_t i = 0; i < std::size(distances); ++i) {
        core::SceneObject& landed = s.t.scene().createObject("Landed" + std::to_string(i));
        landed.setPosition({heroX + distances[i], -2, 0});
        s.heroObject().sendMessage("ChangeScore", core::Value(&landed));
        EXPECT_EQ(c.score, k.score) << "landing " << i + 1;
        EXPECT_EQ(s.text("BonusLabel/Text").rfind(k.label, 0), 0u) << s.text("BonusLabel/Text");
    }
    s.heroObject().setParent(nullptr, true);
    s.heroObject().setPosition({s.heroObject().position().x, -6, 0});
    ASSERT_GT(s.stepUntil([&] { return GameControllerTestAccess::isGameOver(c); }, 120), 0) << "no game over";
    EXPECT_EQ(s.text("GameOverCanvas/TextScore"), "分数 " + std::to_string(k.score));
    if (k.storedBest == nothingStored) EXPECT_FALSE(s.t->prefs().hasKey(Pillarleap::Keys::highScore("PlayTest")));
    else EXPECT_EQ(s.t->prefs().getInt(Pillarleap::Keys::highScore("PlayTest"), nothingStored), k.storedBest);
}

INSTANTIATE_TEST_SUITE_P(
    , HugeBonus,
    ::testing::Values(HugeBonusCase{"LargestBonus", std::numeric_limits<int>::max(), std::numeric_limits<int>::max(),
                                    "+2147483647", std::numeric_limits<int>::max()},
                      HugeBonusCase{"BonusThatOverflowsWithTheMultiplier", 800'000'000, std::numeric_limits<int>::max(),
                                    "+2147483647", std::numeric_limits<int>::max()},
                      HugeBonusCase{"MostNegativeBonus", std::numeric_limits<int>::min(), std::numeric_limits<int>::min(),
                                    "+-2147483648", nothingStored}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScoringLabel, TheLabelIsPutOverTheCharacterAndPlaysItsAnimation) {
    PlayScene s;
    s.load();
    s.t.step();
    s.heroObject().setPosition({3, 1.5f, 0});
    core::SceneObject& landed = s.t.scene().createObject("Landed");
    // 0.2 from the character, within the perfect entry's 0.5, so a label is due.
    landed.setPosition({3.2f, -2, 0});
    s.heroObject().sendMessage("ChangeScore", core::Value(&landed));
    core::SceneObject& label = *s.root("BonusLabel");
    EXPECT_EQ(label.position(), s.heroObject().position()) << str(label.position());
    EXPECT_TRUE(label.getComponent<core::Animation>()->isPlaying("bonusPop"));
}

TEST(ScoringLabel, ALandingWithoutItsColumnIsNotScoredAndDoesNotCrash) {
    PlayScene s;
    s.load();
    s.t.step();
    // Sent straight to the controller's object, without passing through the character.
    s.host().sendMessage("ChangeScore", core::Value(static_cast<core::SceneObject*>(nullptr)));
    EXPECT_EQ(s.controller().score, 0);
    // Unlike a landing that is merely too far to score, this one is not counted in the distance
    // either.
    EXPECT_EQ(GameControllerTestAccess::currentDistance(s.controller()), 0);
    EXPECT_EQ(s.t.logCount("a landing arrived without its column"), 1u);
}

// One real jump: the full charge lands about 0.08 from the next column's
// position, a perfect landing worth 100, scored inside the landing.
TEST(ScoringRoad, ARealJumpScoresAPerfectLandingAndTheCharacterHearsOfIt) {
    PlayScene s;
    s.load();
    // Equal ends leave the range no spread, so the gap, and with it the landing distance, is the
    // same on every run.
    s.controller().columnGapRange = {4, 4};
    s.controller().columnHeightRange = {-2, -2};
    s.t.step();
    s.unpause();
    ASSERT_GT(s.stepUntil([&] { return play_testing::PlayerTestAccess::isLanded(s.hero()); }, 120), 0);
    s.t.step(10);
    s.t.clearMessages();
    s.t.press("Jump");
    // The button stays down until the character has left the column, so the charge runs to its
    // full length and launches by itself.
    ASSERT_GT(s.stepUntil([&] { return !play_testing::PlayerTestAccess::isLanded(s.hero()); }, 120), 0);
    s.t.release("Jump");
    ASSERT_GT(s.stepUntil([&] { return play_testing::PlayerTestAccess::isLanded(s.hero()); }, 240), 0);
    EXPECT_EQ(s.controller().score, 100);
    EXPECT_EQ(s.text("BonusLabel/Text"), "+100");
    std::vector<std::string> road;
    for (const auto& m : s.t.messages())
        if (m.message == "ChangeScore" || m.message == "PerfectLanding") road.push_back(m.message + "→" + m.target);
    // The order matters: the controller scores first, and only then does the character hear that
    // the landing was perfect.
    EXPECT_EQ(road, (std::vector<std::string>{"ChangeScore→Hero", "ChangeScore→GameController", "PerfectLanding→Hero"}));
    EXPECT_EQ(s.played("perfect"), 1u);
}

}  // namespace
