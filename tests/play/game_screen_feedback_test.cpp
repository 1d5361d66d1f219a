// What the shipped play scene (data/scenes/Game.json) shows where the player
// looks: the bonus label of a landing stands just above the character on
// every window shape, a level-up's caption stands above it, and the game-over screen's "新纪录 NEW BEST" line shows
// exactly when the run beat the scene's best score.
#include <algorithm>
#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/anim/animation.h"
#include "core/math/number_format.h"
#include "core/physics/rigidbody_2d.h"
#include "core/render/camera.h"
#include "objects/column.h"
#include "play/game_controller.h"
#include "progress/stored_keys.h"
#include "support/game.h"

namespace {


// The shipped play scene, resumed from the pause every run starts in, with
// the character standing on the first column.
class PlayRun {
public:
    PlayRun(int width, int height, std::optional<int> storedBest = {}) : g(testing_support::TestGame::shipped().size(width, height)) {
        if (storedBest) g.store().setInt(Pillarleap::Keys::highScore("Game"), *storedBest);
        g.start("Game");
        g->input().pressButton("Cancel");
        g.step();
        g->input().releaseButton("Cancel");
        EXPECT_TRUE(standing(240)) << "the character never stood on the first column";
    }

    core::SceneObject& player() { return *g->scene().findWithTag("Player"); }
    Pillarleap::PLPGameController& controller() {
        return *g->scene().findWithTag("GameController")->getComponent<Pillarleap::PLPGameController>();
    }
    std::vector<core::SceneObject*> columns() {
        std::vector<core::SceneObject*> out;
        g->scene().forEachObject([&](core::SceneObject& o) {
            if (o.getComponent<Pillarleap::PLPColumn>()) out.push_back(&o);
        });
        return out;
    }

    // Steps until the character stands on a column (it is the column's child then).
    bool standing(int frames) {
        for (int i = 0; i < frames; ++i) {
            if (player().parent()) return true;
            g.step();
        }
        return player().parent() != nullptr;
    }
    // Lets the character fall onto `column` from just above its middle: a
    // landing by the real road (the column's contact, the character's relay,
    // the controller's scoring), whatever the jump tuning.
    void dropOnto(core::SceneObject& column) {
        core::SceneObject& p = player();
        p.setParent(nullptr, true);
        p.setPosition(column.position() + core::Vec3{0, 0.6f, 0});
        p.getComponent<core::Rigidbody2D>()->setVelocity({0, 0});
    }
    // Drops the character below the death line; true once the game-over screen is up.
    bool dieAndWait() {
        core::SceneObject& p = player();
        p.setParent(nullptr, true);
        p.setPosition({p.position().x, controller().deathLineHeight - 3, 0});
        for (int i = 0; i < 120; ++i) {
            g.step();
            if (g.shown("GameOverCanvas")) return true;
        }
        return false;
    }

    testing_support::Game g;
};

struct Shape {
    const char* name;
    int width, height;
};

void PrintTo(const Shape& s, std::ostream* os) { *os << s.name; }

class BonusLabel : public ::testing::TestWithParam<Shape> {};

TEST_P(BonusLabel, ALandingShowsItsPointsJustAboveTheCharacter) {
    const Shape& shape = GetParam();
    PlayRun run(shape.width, shape.height);
    const std::vector<core::SceneObject*> columns = run.columns();
    ASSERT_GE(columns.size(), 2u);
    run.dropOnto(*columns[1]);
    int frames = 0;
    while (run.g.textOf("GameCanvas/BonusLabel/Text").empty() && frames++ < 120) run.g.step();
    ASSERT_FALSE(run.g.textOf("GameCanvas/BonusLabel/Text").empty()) << "no landing was scored";
    // A straight drop onto the middle is a perfect landing, the first of its streak.
    EXPECT_EQ(run.g.textOf("GameCanvas/BonusLabel/Text"),
              "+" + core::formatInt(run.controller().landingBonuses.at(0).bonusValue));
    EXPECT_TRUE(run.g.findAny("GameCanvas/BonusLabel")->getComponent<core::Animation>()->isPlaying("bonusPop"));

    run.g.step(18);  // the pop has settled to its full size
    ASSERT_TRUE(run.standing(1)) << "the character stands on the column it landed on";
    const core::Camera* camera = core::Camera::main(run.g.engine());
    ASSERT_NE(camera, nullptr);
    const core::Vec2 at = run.player().position().xy();
    const core::Vec2 middle = camera->worldToScreen(at);
    const core::Vec2 head = camera->worldToScreen(at + core::Vec2{0, 0.35f});  // the top of its collider
    const core::Vec2 high = camera->worldToScreen(at + core::Vec2{0, 2.5f});
    const core::Rect label = run.g.rectOf("GameCanvas/BonusLabel");
    SCOPED_TRACE(::testing::Message() << "label {" << label.x << ", " << label.y << ", " << label.w << ", " << label.h
                                      << "}, character at pixel (" << middle.x << ", " << middle.y << ")");
    EXPECT_LT(label.y + label.h, head.y) << "its bottom is above the character's head";
    EXPECT_GT(label.y + label.h, high.y) << "and close to it";
    // Centred over the character, or, where that would cut it at the edge of
    // the screen (the camera keeps the character left of the middle), moved
    // just far enough in and still over it.
    const float w = static_cast<float>(shape.width);
    EXPECT_GE(label.x, -0.01f);
    EXPECT_LE(label.x + label.w, w + 0.01f) << "wholly on screen";
    const bool centred = std::abs(label.center().x - middle.x) <= 1.5f;
    const bool atAnEdge = std::abs(label.x) <= 0.01f || std::abs(label.x + label.w - w) <= 0.01f;
    EXPECT_TRUE(centred || atAnEdge) << "neither centred over the character nor against an edge";
    EXPECT_TRUE(label.x <= middle.x && middle.x <= label.x + label.w) << "not over the character";
}

INSTANTIATE_TEST_SUITE_P(WindowShapes, BonusLabel,
                         ::testing::Values(Shape{"Portrait", 1080, 1920}, Shape{"TallPortrait", 1080, 2400},
                                           Shape{"Landscape", 1920, 1080}, Shape{"UltraWide", 2560, 1080},
                                           Shape{"FourThree", 1024, 768}),
                         [](const ::testing::TestParamInfo<Shape>& info) { return std::string(info.param.name); });

// A level-up is seen where the player looks: the caption with the level
// reached pops up at the character, under it and its power bar (above it the
// landing's bonus label stands, and on a wide screen there is no room for
// both under the score), and goes with it while its column carries it, on
// every window shape.
class LevelUpCaption : public ::testing::TestWithParam<Shape> {};

TEST_P(LevelUpCaption, ALandingThatLevelsUpShowsTheLevelOverTheCharacter) {
    const Shape& shape = GetParam();
    PlayRun run(shape.width, shape.height);
    EXPECT_EQ(run.g.textOf("GameCanvas/LevelUpLabel/Text"), "") << "no caption before a level-up";
    run.controller().levelUpEveryScore = 1;  // every scoring landing levels up
    const std::vector<core::SceneObject*> columns = run.columns();
    ASSERT_GE(columns.size(), 3u);
    for (int level : {2, 3}) {
        run.dropOnto(*columns[static_cast<std::size_t>(level - 1)]);
        int frames = 0;
        const std::string caption = "LEVEL " + core::formatInt(level) + "  升级";
        while (run.g.textOf("GameCanvas/LevelUpLabel/Text") != caption && frames++ < 120) run.g.step();
        ASSERT_EQ(run.g.textOf("GameCanvas/LevelUpLabel/Text"), caption);
        EXPECT_TRUE(run.g.find("GameCanvas/LevelUpLabel")->getComponent<core::Animation>()->isPlaying("levelPop"));
        ASSERT_TRUE(run.standing(60));
    }
    run.g.step(24);  // the pop has settled to its full size
    const core::Camera* camera = core::Camera::main(run.g.engine());
    ASSERT_NE(camera, nullptr);
    const float h = static_cast<float>(shape.height);
    auto placed = [&](const char* when) {
        SCOPED_TRACE(when);
        const core::Vec2 middle = camera->worldToScreen(run.player().position().xy());
        const core::Vec2 feet = camera->worldToScreen(run.player().position().xy() + core::Vec2{0, -0.3f});
        const float unit = camera->view().pixelsPerUnit;
        const core::Rect caption = run.g.rectOf("GameCanvas/LevelUpLabel");
        const core::Rect bonus = run.g.rectOf("GameCanvas/BonusLabel");
        const core::Rect score = run.g.rectOf("GameCanvas/ScoreText");
        SCOPED_TRACE(::testing::Message() << "caption {" << caption.x << ", " << caption.y << ", " << caption.w << ", "
                                          << caption.h << "}, bonus label {" << bonus.x << ", " << bonus.y << ", "
                                          << bonus.w << ", " << bonus.h << "}, character at pixel (" << middle.x << ", "
                                          << middle.y << ")");
        EXPECT_GE(caption.y, feet.y) << "under the character's feet, not over it";
        EXPECT_LT(caption.y - feet.y, 2.5f * unit) << "and close to it";
        EXPECT_GE(caption.y, bonus.y + bonus.h) << "clear of the bonus label";
        EXPECT_GE(caption.y, score.y + score.h) << "clear of the score";
        EXPECT_LE(caption.y + caption.h, h + 0.01f) << "on screen";
        EXPECT_TRUE(caption.x <= middle.x && middle.x <= caption.x + caption.w) << "at the character";
    };
    placed("as it settles");
    // The column the character stands on rises half a unit: caption and
    // character keep their places to each other.
    core::SceneObject* column = run.player().parent();
    ASSERT_NE(column, nullptr);
    column->setPosition(column->position() + core::Vec3{0, 0.5f, 0});
    run.g.step(2);
    placed("after its column rose");
}

INSTANTIATE_TEST_SUITE_P(WindowShapes, LevelUpCaption,
                         ::testing::Values(Shape{"Portrait", 1080, 1920}, Shape{"Landscape", 1920, 1080},
                                           Shape{"TwentyByNine", 2400, 1080}, Shape{"FourThree", 1024, 768}),
                         [](const ::testing::TestParamInfo<Shape>& info) { return std::string(info.param.name); });

struct BestCase {
    const char* name;
    std::optional<int> storedBest;  // none: a fresh installation
    int score;
    bool newBest;
};

void PrintTo(const BestCase& c, std::ostream* os) { *os << c.name; }

class NewBestLine : public ::testing::TestWithParam<BestCase> {};

TEST_P(NewBestLine, ShowsExactlyWhenTheScoreBeatTheBest) {
    const BestCase& c = GetParam();
    PlayRun run(540, 960, c.storedBest);
    run.controller().score = c.score;
    ASSERT_TRUE(run.dieAndWait());
    EXPECT_EQ(run.g.shown("GameOverCanvas/TextNewBest"), c.newBest);
    if (c.newBest) {
        EXPECT_EQ(run.g.textOf("GameOverCanvas/TextNewBest"), "新纪录 NEW BEST");
    }
    const int best = std::max(c.score, c.storedBest.value_or(0));
    EXPECT_EQ(run.g.textOf("GameOverCanvas/TextHighScore"), "最高分 " + core::formatInt(best));
    EXPECT_EQ(run.g.store().getInt(Pillarleap::Keys::highScore("Game"), -1), c.newBest ? c.score : c.storedBest.value_or(-1));
}

INSTANTIATE_TEST_SUITE_P(Scores, NewBestLine,
                         ::testing::Values(BestCase{"BeatsTheStoredBest", 1000, 1234, true},
                                           BestCase{"UnderTheStoredBest", 1000, 800, false},
                                           BestCase{"EqualsTheStoredBest", 1000, 1000, false},
                                           BestCase{"FirstPointsOnAFreshStore", std::nullopt, 20, true},
                                           BestCase{"NoPointsOnAFreshStore", std::nullopt, 0, false}),
                         [](const ::testing::TestParamInfo<BestCase>& info) { return std::string(info.param.name); });

TEST(NewBestLineAfterAContinue, TheRunThatBeatTheBestStillHoldsItAtItsNextGameOver) {
    PlayRun run(540, 960, 1000);
    run.controller().score = 1234;
    ASSERT_TRUE(run.dieAndWait());
    ASSERT_TRUE(run.g.shown("GameOverCanvas/TextNewBest"));
    ASSERT_TRUE(run.g.shown("GameOverCanvas/ButtonContinue"));
    run.controller().Continue();
    run.g.step();
    EXPECT_FALSE(run.g.shown("GameOverCanvas/TextNewBest")) << "hidden with the game-over screen";
    // Falls again without a point more: the score still is the best, set by this run.
    ASSERT_TRUE(run.dieAndWait());
    EXPECT_TRUE(run.g.shown("GameOverCanvas/TextNewBest"));
    EXPECT_EQ(run.g.textOf("GameOverCanvas/TextHighScore"), "最高分 1234");
}

TEST(NewBestLineAfterAContinue, ARunUnderTheBestShowsTheLineOnceItGoesPast) {
    PlayRun run(540, 960, 1000);
    run.controller().score = 800;
    ASSERT_TRUE(run.dieAndWait());
    EXPECT_FALSE(run.g.shown("GameOverCanvas/TextNewBest"));
    run.controller().Continue();
    run.g.step();
    run.controller().score = 1500;
    ASSERT_TRUE(run.dieAndWait());
    EXPECT_TRUE(run.g.shown("GameOverCanvas/TextNewBest"));
    EXPECT_EQ(run.g.store().getInt(Pillarleap::Keys::highScore("Game"), -1), 1500);
}

TEST(NewBestLineAfterARestart, ANewRunStartsWithoutIt) {
    PlayRun run(540, 960, 1000);
    run.controller().score = 1234;
    ASSERT_TRUE(run.dieAndWait());
    ASSERT_TRUE(run.g.shown("GameOverCanvas/TextNewBest"));
    run.g->input().pressButton("Restart");  // restart from the game-over screen
    run.g.step(2);
    run.g->input().releaseButton("Restart");
    run.g.step();
    ASSERT_FALSE(run.g.shown("GameOverCanvas"));
    run.g->input().pressButton("Cancel");
    run.g.step();
    run.g->input().releaseButton("Cancel");
    ASSERT_TRUE(run.standing(240));
    run.controller().score = 1234;
    ASSERT_TRUE(run.dieAndWait());
    EXPECT_FALSE(run.g.shown("GameOverCanvas/TextNewBest")) << "1234 only equals the best the last run set";
}

}  // namespace
