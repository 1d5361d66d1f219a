// What the shipped play scene shows at the character: the power bar stands
// under it at every screen shape, a pickup can be collected whatever height
// its moving column has swung to since it was made, a collected pickup is
// seen going, and the statistics screen counts characters by the prices the
// selection screen uses.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/render/camera.h"
#include "core/render/sprite_renderer.h"
#include "core/kernel/templates.h"
#include "progress/stored_keys.h"
#include "support/param_name.h"
#include "support/game.h"

namespace {

using testing_support::Game;
using testing_support::TestGame;

core::SceneObject* character(Game& s) { return s->scene().findWithTag("Player"); }

// Resumed and standing on the first column.
void standing(Game& s) {
    s.start("Game");
    s->input().pressButton("Cancel");
    s.step();
    s->input().releaseButton("Cancel");
    for (int i = 0; i < 240 && !(character(s) && character(s)->parent()); ++i) s.step();
    ASSERT_TRUE(character(s) && character(s)->parent()) << "the character never landed";
    s.step(10);
}

struct Shape {
    int width, height;
};

void PrintTo(const Shape& c, std::ostream* os) { *os << c.width << "x" << c.height; }

class PowerBarAtTheCharacter : public ::testing::TestWithParam<Shape> {};

TEST_P(PowerBarAtTheCharacter, StandsJustUnderItOnScreen) {
    Game s(TestGame::shipped().size(GetParam().width, GetParam().height));
    ASSERT_NO_FATAL_FAILURE(standing(s));
    s->input().pressButton("Jump");
    s.step(5);
    ASSERT_TRUE(s.shown("GameCanvas/PowerBar")) << "charging shows the bar";
    const core::Camera* camera = core::Camera::main(s.engine());
    ASSERT_NE(camera, nullptr);
    const float unit = camera->view().pixelsPerUnit;
    auto underTheCharacter = [&](const char* when) {
        SCOPED_TRACE(when);
        const core::Vec2 feet = camera->worldToScreen(character(s)->position().xy());
        const core::Rect bar = s.rectOf("GameCanvas/PowerBar");
        ASSERT_FALSE(bar.empty());
        EXPECT_GE(bar.x, 0);
        EXPECT_LE(bar.x + bar.w, static_cast<float>(GetParam().width)) << "wholly on screen";
        EXPECT_LE(bar.x, feet.x) << "under the character";
        EXPECT_GE(bar.x + bar.w, feet.x);
        EXPECT_GT(bar.y, feet.y) << "below its middle (y grows down the screen)";
        EXPECT_LT(bar.y - feet.y, 1.2f * unit) << "within a column's cap of its feet";
    };
    underTheCharacter("as the charge begins");
    // A moving column carries the character on during the charge: the bar
    // goes with it rather than staying where the charge began.
    core::SceneObject* column = character(s)->parent();  // a standing character rides its column
    column->setPosition(column->position() + core::Vec3{0, -1.5f, 0});
    s.step(2);
    underTheCharacter("after its column sank 1.5 units");
    s->input().releaseButton("Jump");
}

INSTANTIATE_TEST_SUITE_P(, PowerBarAtTheCharacter,
                         ::testing::Values(Shape{1080, 1920}, Shape{2400, 1080}, Shape{1080, 2400}, Shape{1024, 768}),
                         testing_support::PrintedName{});

// A pickup stays where it was made while its column swings up and down over
// the heights the level allows (a range at most 3.4 tall). Standing on the
// column at either end of its swing collects it.
struct Swing {
    const char* name;
    const char* pickup;
    float above;  // where the pickup stands over the column's top now
};

void PrintTo(const Swing& c, std::ostream* os) { *os << c.name; }

class PickupOnAMovingColumn : public ::testing::TestWithParam<Swing> {};

TEST_P(PickupOnAMovingColumn, IsCollectedByTheCharacterStandingOnTheColumn) {
    Game s(TestGame::shipped().size(540, 960));
    ASSERT_NO_FATAL_FAILURE(standing(s));
    core::SceneObject* column = character(s)->parent();
    const std::shared_ptr<const core::Template> made = s->templates().find(GetParam().pickup);
    ASSERT_NE(made, nullptr);
    const core::Vec3 top = column->position();
    core::SceneObject* pickup = s->scene().instantiate(*made, {top.x, top.y + GetParam().above, top.z});
    ASSERT_NE(pickup, nullptr);
    const core::ObjectRef kept(pickup);
    s.step(3);
    EXPECT_FALSE(kept) << "collected, not left out of reach";
}

INSTANTIATE_TEST_SUITE_P(, PickupOnAMovingColumn,
                         ::testing::Values(Swing{"TokenHighOverASunkColumn", "TokenPickup", 3.4f},
                                           Swing{"TokenOnTheFaceOfARisenColumn", "TokenPickup", -3.4f},
                                           Swing{"DoubleHighOverASunkColumn", "DoublePickup", 3.4f},
                                           Swing{"DoubleOnTheFaceOfARisenColumn", "DoublePickup", -3.4f}),
                         testing_support::PrintedName{});

TEST(PickupBesideAColumn, IsNotCollectedByTheCharacterStandingThere) {
    Game s(TestGame::shipped().size(540, 960));
    ASSERT_NO_FATAL_FAILURE(standing(s));
    const core::Vec3 at = character(s)->position();
    core::SceneObject* pickup = s->scene().instantiate(*s->templates().find(std::string("TokenPickup")), {at.x + 1.5f, at.y, at.z});
    const core::ObjectRef kept(pickup);
    s.step(3);
    EXPECT_TRUE(kept) << "a pickup over the next gap waits there";
}

// The collected token rises and fades where it was, with its sparkle.
TEST(CollectedPickup, IsSeenRisingAndFadingThenGoes) {
    Game s(TestGame::shipped().size(540, 960));
    ASSERT_NO_FATAL_FAILURE(standing(s));
    const core::Vec3 at = character(s)->parent()->position();
    s->scene().instantiate(*s->templates().find(std::string("TokenPickup")), at);
    s.step(2);
    core::SceneObject* burst = s->scene().find("TokenSparkle");
    ASSERT_NE(burst, nullptr) << "a collection leaves something to see";
    core::SceneObject* sprite = burst->find("Sprite");
    ASSERT_NE(sprite, nullptr);
    const core::ObjectRef kept(burst);
    const float y0 = sprite->position().y;
    s.step(18);
    EXPECT_GT(sprite->position().y, y0 + 0.3f) << "it rises";
    EXPECT_LT(sprite->getComponent<core::SpriteRenderer>()->color.a, 1.0f) << "and fades";
    s.step(60);
    EXPECT_FALSE(kept) << "and is gone";
}

nlohmann::json shippedScene(const std::string& name) {
    std::ifstream in(std::string(PL_SOURCE_DATA) + "/scenes/" + name + ".json");
    std::stringstream text;
    text << in.rdbuf();
    return nlohmann::json::parse(text.str());
}

const nlohmann::json* componentOf(const nlohmann::json& objects, const std::string& type) {
    for (const auto& o : objects) {
        if (o.contains("components"))
            for (const auto& c : o["components"])
                if (c.value("type", "") == type) return &c;
        if (o.contains("children"))
            if (const nlohmann::json* found = componentOf(o["children"], type)) return found;
    }
    return nullptr;
}

TEST(ShippedStatistics, CountsCharactersByTheSelectionScreensPrices) {
    const nlohmann::json characters = shippedScene("Characters"), screen = shippedScene("Statistics");
    const nlohmann::json* selection = componentOf(characters["objects"], "PLPPlayerSelection");
    const nlohmann::json* statistics = componentOf(screen["objects"], "PLPStatistics");
    ASSERT_TRUE(selection && statistics);
    std::vector<int> prices;
    for (const auto& p : (*selection)["playerList"]) prices.push_back(p.value("tokensToUnlock", 5));
    EXPECT_EQ(statistics->value("characterPrices", std::vector<int>{}), prices);
}

}  // namespace
