// The shipped character selection screen (data/scenes/Characters.json): the
// player's token total, and the lock badge of an unavailable character with
// the tokens still needed, laid out above the character and clear of every
// other control on every window shape.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/math/number_format.h"
#include "core/render/camera.h"
#include "core/render/image.h"
#include "core/render/sprite.h"
#include "core/render/sprite_renderer.h"
#include "core/kernel/scene_manager.h"
#include "menus/plp_player_selection.h"
#include "progress/stored_keys.h"
#include "support/game.h"

namespace {

namespace Keys = Pillarleap::Keys;

std::string show(const core::Rect& r) {
    return "{" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.w) + ", " +
           std::to_string(r.h) + "}";
}

// The comparisons are strict, so rectangles that only share an edge do not overlap: {0, 0, 10, 10}
// and {10, 0, 5, 5} fail at 10 < 10.
bool overlap(const core::Rect& a, const core::Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// The world height of the topmost row of `r`'s picture that is mostly opaque:
// the character's head, not the transparent margin around it.
float visibleTop(const core::SpriteRenderer& r) {
    // Image rows count downwards from the top while world y grows upwards, so the row is
    // subtracted from the top of the box. The first pixel with alpha above 128 decides. With a box
    // from y = 1 to y = 5 and an image 100 rows high, row 25 gives 5 - 4 * 25 / 100 = 4.
    const core::Bounds box = r.bounds();
    const core::Image& image = r.sprite->image();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.at(x, y).a > 128)
                return box.max.y - (box.max.y - box.min.y) * static_cast<float>(y) / static_cast<float>(image.height());
    // A picture with no such pixel counts as having its top at the bottom of its box.
    return box.min.y;
}

// The screen opened with `tokens` collected and `shown` as the stored choice.
struct CharactersScreen {
    CharactersScreen(int width, int height, std::optional<float> tokens, std::optional<int> shown = {})
        : g(testing_support::TestGame::shipped().size(width, height)) {
        // The store is filled before start(), so the screen finds the values when it opens. A
        // nullopt leaves its key unset, as on a fresh installation.
        if (tokens) g.store().setFloat(Keys::Tokens, *tokens);
        if (shown) g.store().setInt(Keys::CurrentPlayer, *shown);
        g.start("Characters");
    }
    const Pillarleap::PLPPlayerSelection& selection() {
        return *g.findAny("Selection")->getComponent<Pillarleap::PLPPlayerSelection>();
    }
    // at() throws for an index outside the list, so a wrong character number ends the test instead
    // of reading past the end.
    int price(int character) { return selection().playerList.at(static_cast<std::size_t>(character)).tokensToUnlock; }

    testing_support::Game g;
};

struct Shape {
    const char* name;
    int width, height;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Shape.
// Without it a failing parameter would be printed as raw bytes.
void PrintTo(const Shape& s, std::ostream* os) { *os << s.name; }

class CharactersBadge : public ::testing::TestWithParam<Shape> {};

TEST_P(CharactersBadge, TheBadgeStandsOverTheLockedCharacterClearOfEveryControl) {
    const Shape& shape = GetParam();
    // Character 1 is the stored choice, so its badge is up from the start, with no step needed.
    CharactersScreen s(shape.width, shape.height, 7.0f, 1);
    ASSERT_GT(s.price(1), 7) << "the shipped list's second character costs more than 7 tokens";
    EXPECT_EQ(s.g.textOf("SelectCanvas/TokenTotal/Text"), "7");
    ASSERT_TRUE(s.g.shown("SelectCanvas/TokenIcon"));
    // The badge shows the shortfall, not the price: a price of 50 with 7 tokens would read 43.
    EXPECT_EQ(s.g.textOf("SelectCanvas/TokenIcon/Text"), core::formatReal(static_cast<float>(s.price(1)) - 7));
    EXPECT_TRUE(s.g.shown("SelectCanvas/TokenIcon/Caption"));
    EXPECT_NE(s.g.textOf("SelectCanvas/TokenIcon/Caption").find("NEEDED"), std::string::npos)
        << "the badge says the number is what is still needed";

    const float w = static_cast<float>(shape.width), h = static_cast<float>(shape.height);
    // The badge is in the list too, so it is held to the same bounds and overlap checks as the
    // buttons.
    const std::vector<std::string> controls{"SelectCanvas/Title",     "SelectCanvas/Subtitle",
                                            "SelectCanvas/TokenTotal", "SelectCanvas/TokenIcon",
                                            "SelectCanvas/ButtonLeft", "SelectCanvas/ButtonRight",
                                            "SelectCanvas/BottomBar/ButtonHome", "SelectCanvas/BottomBar/ButtonPlay"};
    std::vector<core::Rect> rects;
    for (const std::string& c : controls) {
        rects.push_back(s.g.rectOf(c));
        const core::Rect& r = rects.back();
        EXPECT_TRUE(!r.empty() && r.x >= 0 && r.y >= 0 && r.x + r.w <= w && r.y + r.h <= h)
            << c << " at " << show(r) << " is not wholly on the " << w << " x " << h << " output";
    }
    // Starting j at i + 1 compares each pair once and no control with itself: 28 pairs for the 8
    // controls.
    for (std::size_t i = 0; i < rects.size(); ++i)
        for (std::size_t j = i + 1; j < rects.size(); ++j)
            EXPECT_FALSE(overlap(rects[i], rects[j]))
                << controls[i] << " " << show(rects[i]) << " overlaps " << controls[j] << " " << show(rects[j]);

    // Just above the head of every locked character, whatever the shape.
    const core::Camera* camera = core::Camera::main(s.g.engine());
    ASSERT_NE(camera, nullptr);
    const auto count = static_cast<int>(s.selection().playerList.size());
    // The walk begins at the stored choice and ends at the first character: with four characters
    // the indices are 1, 2, 3, 0.
    for (int shown = 1; shown <= count; ++shown) {
        const int index = shown % count;
        // Character 1 is already on screen, so only the later rounds step forward by one.
        if (index != 1) s.g.findAny("Selection")->sendMessage("ChangePlayer", core::Value(1));
        // A character that costs no more than the 7 tokens has no badge to measure.
        if (static_cast<float>(s.price(index)) <= 7) continue;
        SCOPED_TRACE(::testing::Message() << "character " << index);
        const core::SceneObject* icon = s.selection().playerList.at(static_cast<std::size_t>(index)).playerIcon.get();
        ASSERT_TRUE(icon && icon->activeInHierarchy());
        const core::SpriteRenderer* picture = icon->find("Sprite")->getComponent<core::SpriteRenderer>();
        ASSERT_TRUE(picture && picture->sprite);
        const float top = visibleTop(*picture);
        const core::Rect badge = s.g.rectOf("SelectCanvas/TokenIcon");
        EXPECT_NEAR(badge.center().x, camera->worldToScreen(icon->position().xy()).x, 1.0f);
        // Screen y grows downwards, so the lower edge of the badge must have a y no greater than
        // that of the head. The next check bounds the gap: that edge must lie below the point one
        // world unit above the head. Only y is read, so the x passed in does not matter.
        EXPECT_LE(badge.y + badge.h, camera->worldToScreen({0, top}).y) << "the badge covers the character";
        EXPECT_GT(badge.y + badge.h, camera->worldToScreen({0, top + 1}).y) << "the badge floats far from it";
    }
}

// The generated names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(WindowShapes, CharactersBadge,
                         ::testing::Values(Shape{"Portrait", 1080, 1920}, Shape{"TallPortrait", 1080, 2400},
                                           Shape{"Landscape", 1920, 1080}, Shape{"UltraWide", 2560, 1080},
                                           Shape{"FourThree", 1024, 768}),
                         [](const ::testing::TestParamInfo<Shape>& info) { return std::string(info.param.name); });

TEST(CharactersScreen, AFreshInstallationShowsNoTokensAndTheFreeCharacterUnlocked) {
    CharactersScreen s(540, 960, std::nullopt);
    ASSERT_LE(s.price(0), 0) << "the shipped first character is free";
    EXPECT_EQ(s.g.textOf("SelectCanvas/TokenTotal/Text"), "0");
    EXPECT_TRUE(s.g.shown("SelectCanvas/TokenTotal"));
    EXPECT_FALSE(s.g.shown("SelectCanvas/TokenIcon"));
}

TEST(CharactersScreen, StepsKeepTheTotalAndCaptionEachLockedCharacterWithItsOwnShortfall) {
    // The fractional total shows that neither the total nor the shortfall is rounded: a price of
    // 50 would leave 37.5.
    CharactersScreen s(540, 960, 12.5f);
    const auto count = static_cast<int>(s.selection().playerList.size());
    for (int i = 0; i < count; ++i) {
        // No choice is stored, so the walk counts on the screen opening at character 0. The last
        // step wraps back to it.
        const int shown = (i + 1) % count;
        s.g.findAny("Selection")->sendMessage("ChangePlayer", core::Value(1));
        SCOPED_TRACE(::testing::Message() << "character " << shown << " at " << s.price(shown));
        EXPECT_EQ(s.g.textOf("SelectCanvas/TokenTotal/Text"), "12.5");
        // A price equal to the total counts as unlocked, hence the strict comparison.
        const bool locked = static_cast<float>(s.price(shown)) > 12.5f;
        EXPECT_EQ(s.g.shown("SelectCanvas/TokenIcon"), locked);
        if (locked) {
            EXPECT_EQ(s.g.textOf("SelectCanvas/TokenIcon/Text"), core::formatReal(static_cast<float>(s.price(shown)) - 12.5f));
        }
    }
    // The default of -1 would tell a missing key from a total that was kept.
    EXPECT_FLOAT_EQ(s.g.store().getFloat(Keys::Tokens, -1), 12.5f) << "looking never spends a token";
}

}  // namespace

// The keyboard and a gamepad reach the screen's controls through their
// shortcuts: the arrows step through the characters like the arrow buttons,
// Cancel goes home like the home button.
TEST(CharactersKeys, ArrowsStepThroughTheCharactersAndCancelGoesHome) {
    CharactersScreen s(1080, 1920, 1000.0f, 0);
    const auto count = static_cast<int>(s.selection().playerList.size());
    ASSERT_GE(count, 2);
    core::Input& input = s.g->input();
    // The press and the release each get a frame of their own, so a following tap is a new press.
    const auto tap = [&](const char* key) {
        input.keyDown(key);
        s.g.step();
        input.keyUp(key);
        s.g.step();
    };
    tap("Right");
    EXPECT_EQ(s.selection().currentPlayer, 1);
    // Back from 1 to 0 by the pad, then from 0 round to the last by the keyboard; with four
    // characters the sequence is 0, 1, 0, 3.
    tap("Gamepad Left");
    tap("Left");
    EXPECT_EQ(s.selection().currentPlayer, count - 1) << "stepping back from the first wraps to the last";
    EXPECT_EQ(s.g.store().getInt(Keys::CurrentPlayer, -1), count - 1);

    tap("Escape");
    // Two more frames leave time for the scene change that the key asked for.
    s.g.step(2);
    EXPECT_EQ(s.g->scenes().currentName(), "MainMenu");
}
