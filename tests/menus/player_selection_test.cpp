// The character selection screen: wrap-around, availability by collected
// tokens, faded icons with the missing amount, the token total, and what it stores.
#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "support/param_name.h"
#include <nlohmann/json.hpp>

#include "core/render/sprite_renderer.h"
#include "core/ui/ui_text.h"
#include "menu_test_support.h"
#include "progress/stored_keys.h"

using menus_test::MenuEngine;
using Pillarleap::Keys::CharactersUnlocked;
using Pillarleap::Keys::CurrentPlayer;
using Pillarleap::Keys::Tokens;

namespace {

constexpr core::Color red{1, 0, 0, 1};
constexpr core::Color hatBlue{0.2f, 0.4f, 0.6f, 1};

// Icons "Icon0".. each a red sprite with an active "Hat" and an inactive
// "Spare" child, a token icon and a token total each with its "Text", and the
// selection. An unset price leaves the record's default.
std::string selectionScene(const std::vector<std::optional<int>>& prices, std::optional<int> fieldCurrent = {},
                           bool withTotal = true) {
    using nlohmann::json;
    json objects = json::array();
    json list = json::array();
    for (std::size_t i = 0; i < prices.size(); ++i) {
        const std::string name = "Icon" + std::to_string(i);
        // In a nlohmann initializer list, a list made only of pairs that start with a string
        // becomes an object, and any other list becomes an array. The extra braces around a
        // component therefore make "components" an array holding one object.
        objects.push_back({{"name", name},
                           {"components", {{{"type", "SpriteRenderer"}, {"color", {1, 0, 0, 1}}}}},
                           {"children",
                            {{{"name", "Hat"}, {"components", {{{"type", "SpriteRenderer"}, {"color", {0.2, 0.4, 0.6, 1}}}}}},
                             {{"name", "Spare"},
                              {"active", false},
                              {"components", {{{"type", "SpriteRenderer"}, {"color", {0, 1, 0, 1}}}}}}}}});
        json record = {{"playerIcon", name}};
        // Leaving the key out is not the same as writing 0: without it the component's own default
        // price applies, which the fresh-store case below expects to be 5.
        if (prices[i]) record["tokensToUnlock"] = *prices[i];
        list.push_back(record);
    }
    // The "?" in both texts lets a test tell a text the screen wrote from one it never touched.
    objects.push_back({{"name", "TokenIcon"},
                       {"children", {{{"name", "Text"}, {"components", {{{"type", "UIText"}, {"text", "?"}}}}}}}});
    objects.push_back({{"name", "TokenTotal"},
                       {"children", {{{"name", "Text"}, {"components", {{{"type", "UIText"}, {"text", "?"}}}}}}}});
    json selection = {{"type", "PLPPlayerSelection"}, {"playerList", list}, {"tokenIcon", "TokenIcon"}};
    // Only the reference is optional. The TokenTotal object is in the scene either way, so a test
    // can check that it is left alone when the selection does not name it.
    if (withTotal) selection["tokenTotal"] = "TokenTotal";
    if (fieldCurrent) selection["currentPlayer"] = *fieldCurrent;
    objects.push_back({{"name", "Selection"}, {"components", {selection}}});
    return json{{"objects", objects}}.dump();
}

struct Screen {
    MenuEngine m;

    // Opens the screen on `prices` with `tokens` collected and `stored` as the stored choice (none: fresh).
    Screen(const std::vector<std::optional<int>>& prices, std::optional<float> tokens, std::optional<int> stored = {},
           std::optional<int> fieldCurrent = {}, bool withTotal = true) {
        // The store has to be filled before the scene loads, because the tokens and the stored
        // choice are read when the screen sets up. Without a value the key stays absent, which
        // hasKey can tell from a stored 0.
        if (tokens) m.store->setFloat(Tokens, *tokens);
        if (stored) m.store->setInt(CurrentPlayer, *stored);
        m->loadScene(selectionScene(prices, fieldCurrent, withTotal));
        m->step();
    }

    void change(int by) { m->object("Selection").sendMessage("ChangePlayer", by); }

    // The index of the one active icon; -1 when none or several are active.
    int shown() {
        // Icons are counted up until a name is not found, so they must be numbered without gaps,
        // and findRoot must return inactive roots too, or the count would end at the first hidden
        // icon. With icons 0 and 2 active, found becomes 0 and then icon 2 makes the result -1.
        int found = -1;
        for (int i = 0;; ++i) {
            core::SceneObject* icon = m->scene().findRoot("Icon" + std::to_string(i));
            if (!icon) return found;
            if (icon->activeSelf()) {
                if (found >= 0) return -1;
                found = i;
            }
        }
    }
    // An empty part means the icon itself, a name means a child, active or not. The icon, the part
    // and its SpriteRenderer must all exist, since the results are dereferenced directly.
    core::Color color(int icon, const char* part = "") {
        core::SceneObject* root = m->scene().findRoot("Icon" + std::to_string(icon));
        return root->find(part)->getComponent<core::SpriteRenderer>()->color;
    }
    bool tokenIconActive() { return m->scene().findRoot("TokenIcon")->activeSelf(); }
    std::string tokenText() {
        return m->scene().findRoot("TokenIcon")->find("Text")->getComponent<core::UIText>()->text();
    }
    std::string totalText() {
        return m->scene().findRoot("TokenTotal")->find("Text")->getComponent<core::UIText>()->text();
    }
    // The stored int, or nullopt when absent (or not an int: such a key is written wrong).
    std::optional<int> storedInt(std::string_view key) {
        // std::get throws on another alternative, so the type is tested first. A nullopt is
        // unequal to every int, so an EXPECT_EQ against an index fails for a missing key too.
        const core::PrefValue* v = m.store->find(key);
        if (!v || !std::holds_alternative<int>(*v)) return std::nullopt;
        return std::get<int>(*v);
    }
};

std::string describe(core::Color c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
           std::to_string(c.a) + ")";
}

}  // namespace

struct StepCase {
    int from;
    int step;
    int shows;
    friend std::ostream& operator<<(std::ostream& os, const StepCase& c) {
        return os << "from " << c.from << " by " << c.step << " shows " << c.shows;
    }
};

// The fixture holds nothing; each run builds its own Screen from the parameter, so no store or
// scene carries over between cases.
class SelectionWrap : public ::testing::TestWithParam<StepCase> {};

TEST_P(SelectionWrap, StepsWrapWithoutRemainderAndShowExactlyOneIcon) {
    const StepCase c = GetParam();
    Screen s({0, 0, 0}, 0.0f, c.from);
    ASSERT_EQ(s.shown(), c.from);
    s.change(c.step);
    EXPECT_EQ(s.shown(), c.shows) << "from " << c.from << " by " << c.step;
    EXPECT_EQ(s.storedInt(CurrentPlayer), c.shows);
    // Both keys get the same value, the index of the shown character, not a count.
    EXPECT_EQ(s.storedInt(CharactersUnlocked), c.shows);
}

// A step past either end lands on the opposite end and the excess is dropped: 0 + 4 shows 0, where
// a remainder would give 4 % 3 = 1, and 2 - 4 = -2 shows 2. The step of 2147483647 from 1 has a
// sum beyond the range of a 32-bit int and must still show 0. The lowest int is written as
// -2147483647 - 1 because the literal 2147483648 does not fit an int.
INSTANTIATE_TEST_SUITE_P(ThreeCharacters, SelectionWrap,
                         ::testing::Values(StepCase{2, +1, 0}, StepCase{0, -1, 2}, StepCase{0, +4, 0},
                                           StepCase{2, -4, 2}, StepCase{0, +1, 1}, StepCase{2, -1, 1},
                                           StepCase{1, 0, 1}, StepCase{1, 2147483647, 0},
                                           StepCase{1, -2147483647 - 1, 2}),
                         testing_support::PrintedName{});

struct PriceCase {
    const char* name;
    std::optional<float> tokens;  // none: a fresh installation
    std::optional<int> price;     // none: the record's default
    bool available;
    const char* missing;          // the token icon's text when unavailable
    friend std::ostream& operator<<(std::ostream& os, const PriceCase& c) { return os << c.name; }
};

class SelectionPrice : public ::testing::TestWithParam<PriceCase> {};

TEST_P(SelectionPrice, AvailabilityFadingAndStoredChoice) {
    const PriceCase c = GetParam();
    Screen s({c.price}, c.tokens);
    EXPECT_FLOAT_EQ(s.color(0).a, c.available ? 1.0f : 0.3f);
    EXPECT_FLOAT_EQ(s.color(0, "Hat").a, c.available ? 1.0f : 0.3f);
    EXPECT_EQ(s.tokenIconActive(), !c.available);
    if (c.available) {
        EXPECT_EQ(s.storedInt(CurrentPlayer), 0);
        EXPECT_EQ(s.storedInt(CharactersUnlocked), 0);
    } else {
        EXPECT_EQ(s.tokenText(), c.missing);
        // hasKey is used here because storedInt would also give nullopt for a key written with the
        // wrong type.
        EXPECT_FALSE(s.m.store->hasKey(CurrentPlayer));
        EXPECT_FALSE(s.m.store->hasKey(CharactersUnlocked));
    }
    // The fallback of -1 matches none of the token amounts in the cases, so a lost key cannot pass
    // as unchanged. GoogleTest builds its macros so that this unbraced else still belongs to the
    // check of c.tokens.
    if (c.tokens) EXPECT_EQ(s.m.store->getFloat(Tokens, -1), *c.tokens) << "showing never changes the tokens";
    else EXPECT_FALSE(s.m.store->hasKey(Tokens)) << "showing never writes the tokens";
}

// Having exactly the price is enough, and a fresh store counts as 0 tokens, so prices of 0 and -2
// are met there. The badge shows price minus tokens with seven significant digits: 10 - 7 gives
// "3", while 4.9f lies slightly above 4.9, so 5 - 4.9f is about 0.09999990 and prints as
// "0.0999999". The nine digits of 123456789 turn to exponent form.
INSTANTIATE_TEST_SUITE_P(
    Prices, SelectionPrice,
    ::testing::Values(PriceCase{"SevenAgainstFive", 7.0f, 5, true, ""},
                      PriceCase{"SevenAgainstTen", 7.0f, 10, false, "3"},
                      PriceCase{"PriceEqualsTokens", 5.0f, 5, true, ""},
                      PriceCase{"FreeOnAFreshStore", std::nullopt, 0, true, ""},
                      PriceCase{"NegativePriceOnAFreshStore", std::nullopt, -2, true, ""},
                      PriceCase{"DefaultPriceOnAFreshStore", std::nullopt, std::nullopt, false, "5"},
                      PriceCase{"FractionMissing", 2.5f, 5, false, "2.5"},
                      PriceCase{"JustShort", 4.9f, 5, false, "0.0999999"},
                      PriceCase{"LargePrice", 0.0f, 123456789, false, "1.234568e+08"}),
    [](const ::testing::TestParamInfo<PriceCase>& info) { return info.param.name; });

TEST(Selection, SteppingToAnUnavailableCharacterKeepsTheLastAvailableChoice) {
    Screen s({5, 10}, 7.0f);
    EXPECT_EQ(s.storedInt(CurrentPlayer), 0);
    EXPECT_FALSE(s.tokenIconActive());
    s.change(+1);
    EXPECT_EQ(s.shown(), 1);
    EXPECT_FLOAT_EQ(s.color(1).a, 0.3f);
    EXPECT_TRUE(s.tokenIconActive());
    EXPECT_EQ(s.tokenText(), "3");
    EXPECT_EQ(s.storedInt(CurrentPlayer), 0) << "an unavailable character is never stored";
    EXPECT_EQ(s.storedInt(CharactersUnlocked), 0);
    s.change(+1);
    EXPECT_EQ(s.shown(), 0);
    EXPECT_FALSE(s.tokenIconActive());
}

TEST(Selection, FadingAndRestoringChangesOnlyAlpha) {
    // Character 1 is unavailable: showing it fades it, stepping back restores
    // character 0; red stays red, the hat stays blue, the hidden part keeps its colour.
    Screen s({0, 10}, 0.0f);
    s.change(+1);
    const core::Color fadedRed{1, 0, 0, 0.3f};
    const core::Color fadedHat{0.2f, 0.4f, 0.6f, 0.3f};
    EXPECT_EQ(s.color(1), fadedRed) << describe(s.color(1));
    EXPECT_EQ(s.color(1, "Hat"), fadedHat) << describe(s.color(1, "Hat"));
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(s.color(1, "Spare"), (core::Color{0, 1, 0, 1})) << "inactive parts are not tinted";
    s.change(-1);
    EXPECT_EQ(s.color(0), red) << describe(s.color(0));
    EXPECT_EQ(s.color(0, "Hat"), hatBlue) << describe(s.color(0, "Hat"));
}

struct StoredCase {
    int stored;
    int field;
    int shows;
    friend std::ostream& operator<<(std::ostream& os, const StoredCase& c) {
        return os << "stored " << c.stored << ", field " << c.field << " shows " << c.shows;
    }
};

class SelectionStoredOutside : public ::testing::TestWithParam<StoredCase> {};

TEST_P(SelectionStoredOutside, ShowsTheFieldsChoiceOrTheFirst) {
    const StoredCase c = GetParam();
    Screen s({0, 0, 0}, 0.0f, c.stored, c.field);
    EXPECT_EQ(s.shown(), c.shows) << "stored " << c.stored << ", field " << c.field;
    EXPECT_EQ(s.storedInt(CurrentPlayer), c.shows);
    s.change(+1);
    EXPECT_EQ(s.shown(), (c.shows + 1) % 3) << "stepping goes on from the shown character";
}

// The order is the stored index, then the field, then 0, each of the first two taken only if it
// lies in the list of three. 3 is the first index past the end and -1 the first below it, so both
// give way to the field; with 7 and 5, or 7 and -3, neither fits and character 0 is shown.
INSTANTIATE_TEST_SUITE_P(ShortenedList, SelectionStoredOutside,
                         ::testing::Values(StoredCase{7, 1, 1}, StoredCase{3, 2, 2}, StoredCase{-1, 1, 1},
                                           StoredCase{7, 5, 0}, StoredCase{7, -3, 0}),
                         testing_support::PrintedName{});

TEST(Selection, AStoredChoiceInsideTheListWinsOverTheField) {
    Screen s({0, 0, 0}, 0.0f, 2, 1);
    EXPECT_EQ(s.shown(), 2);
}

TEST(Selection, AnEmptyListShowsNothingAndSaysWhy) {
    Screen s({}, 0.0f);
    s.change(+1);
    EXPECT_FALSE(s.m.store->hasKey(CurrentPlayer));
    EXPECT_GE(s.m->logCount("there is no character 0 in a list of 0"), 1u) << ::testing::PrintToString(s.m->logLines());
}

struct TotalCase {
    const char* name;
    std::optional<float> tokens;  // none: a fresh installation
    const char* total;
    friend std::ostream& operator<<(std::ostream& os, const TotalCase& c) { return os << c.name; }
};

class SelectionTotal : public ::testing::TestWithParam<TotalCase> {};

TEST_P(SelectionTotal, TheTotalShowsTheCollectedTokensInGeneralFormat) {
    const TotalCase c = GetParam();
    // The second price is above every total in the cases, so the step below lands on an
    // unavailable character and brings up the badge while the total must stay.
    Screen s({0, 1000000000}, c.tokens);
    EXPECT_EQ(s.totalText(), c.total);
    s.change(+1);
    EXPECT_EQ(s.totalText(), c.total) << "stepping through the list leaves the total alone";
}

// Seven significant digits are kept, so 1234567 prints in full and 123456789 does not. A missing
// key counts as 0, and a negative total is shown as it is, not raised to 0.
INSTANTIATE_TEST_SUITE_P(Totals, SelectionTotal,
                         ::testing::Values(TotalCase{"FreshStore", std::nullopt, "0"}, TotalCase{"Whole", 7.0f, "7"},
                                           TotalCase{"Fraction", 2.5f, "2.5"},
                                           TotalCase{"SevenDigits", 1234567.0f, "1234567"},
                                           TotalCase{"PastSevenDigits", 123456789.0f, "1.234568e+08"},
                                           TotalCase{"BelowZero", -3.0f, "-3"}),
                         [](const ::testing::TestParamInfo<TotalCase>& info) { return info.param.name; });

TEST(Selection, TheTotalAndTheBadgeGoByTheTokensReadAtSetUp) {
    // Both read the store once, so what they show always agrees with what the screen decided.
    Screen s({0, 10}, 7.0f);
    // 30 tokens would pay for the price of 10. The screen still goes by the 7 it read first, so
    // the badge shows 10 - 7 = 3 and the character is faded, even after three more steps.
    s.m.store->setFloat(Tokens, 30.0f);
    s.m->step(3);
    s.change(+1);
    EXPECT_EQ(s.totalText(), "7");
    EXPECT_EQ(s.tokenText(), "3");
    EXPECT_FLOAT_EQ(s.color(1).a, 0.3f);
}

TEST(Selection, TheBadgeNeverAsksForLessThanNothing) {
    // A stored total that is not a number reaches no price: the character is
    // unavailable and the badge asks for 0, not "nan".
    Screen s({10}, std::nanf(""));
    // Every ordered comparison with NaN is false, so no price counts as met, and price minus NaN
    // is NaN again, which must not reach the text.
    EXPECT_TRUE(s.tokenIconActive());
    EXPECT_EQ(s.tokenText(), "0");
}

TEST(Selection, WithoutATokenTotalTheScreenWorksAsBefore) {
    Screen s({0, 10}, 7.0f, std::nullopt, std::nullopt, /*withTotal=*/false);
    EXPECT_EQ(s.totalText(), "?") << "an object the selection was not given is left alone";
    s.change(+1);
    EXPECT_EQ(s.tokenText(), "3");
    EXPECT_EQ(s.storedInt(CurrentPlayer), 0);
}
