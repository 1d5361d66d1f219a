// The statistics screen: six captions with their stored records.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/ui/ui_text.h"
#include "menu_test_support.h"
#include "progress/stored_keys.h"

using menus_test::MenuEngine;
namespace Keys = Pillarleap::Keys;

namespace {

// shownLines() looks the objects up by these names, and the test with prices searches this text
// for the exact PLPStatistics entry, spacing included. If the two spellings drift apart, find()
// gives npos and replace() throws std::out_of_range.
constexpr const char* statisticsScene = R"({"objects": [
  {"name": "TextDistance", "components": [{"type": "UIText"}]},
  {"name": "TextStreak", "components": [{"type": "UIText"}]},
  {"name": "TextTokens", "components": [{"type": "UIText"}]},
  {"name": "TextPowerups", "components": [{"type": "UIText"}]},
  {"name": "TextPowerupStreak", "components": [{"type": "UIText"}]},
  {"name": "TextCharacters", "components": [{"type": "UIText"}]},
  {"name": "Screen", "components": [{"type": "PLPStatistics"}]}
]})";

// The order here is the order of the texts in StatisticsCase::lines; changing one means changing
// the other.
const char* const lineNames[] = {"TextDistance", "TextStreak", "TextTokens",
                                 "TextPowerups", "TextPowerupStreak", "TextCharacters"};

// Reads the captions in lineNames order. The component pointer is used unchecked, so each name
// needs a UIText in the loaded scene.
std::vector<std::string> shownLines(MenuEngine& m) {
    std::vector<std::string> out;
    for (const char* name : lineNames) out.push_back(m->object(name).getComponent<core::UIText>()->text());
    return out;
}

}  // namespace

struct StatisticsCase {
    // Also becomes the suffix of the test's name, so it must be unique and made of characters
    // GoogleTest accepts there, such as letters and digits.
    const char* name;
    // Fills the store before the scene loads. It is a plain function pointer, so the lambdas given
    // for it cannot capture anything.
    void (*store)(core::PrefStore&);
    std::vector<std::string> lines;
    friend std::ostream& operator<<(std::ostream& os, const StatisticsCase& c) { return os << c.name; }
};

class StatisticsScreen : public ::testing::TestWithParam<StatisticsCase> {};

TEST_P(StatisticsScreen, ShowsEachCaptionWithItsRecordAndWritesNothing) {
    const StatisticsCase& c = GetParam();
    MenuEngine m;
    c.store(*m.store);
    // Taken after the case's own writes and before the scene loads, so that a difference at the
    // end can only come from the screen.
    const core::MemoryPrefStore::Entries before = m.store->entries();
    m->loadScene(statisticsScene);
    m->step();
    EXPECT_EQ(shownLines(m), c.lines);
    EXPECT_EQ(m.store->entries(), before) << "opening the screen changes no stored value";
}

// The fresh store fixes the defaults: with no key stored, five lines show 0 and the characters
// line shows 1.
INSTANTIATE_TEST_SUITE_P(
    Records, StatisticsScreen,
    ::testing::Values(
        StatisticsCase{"FreshStore", [](core::PrefStore&) {},
                       {"LONGEST DISTANCE: 0", "LONGEST STREAK: 0", "TOTAL TOKENS: 0", "TOTAL POWERUPS: 0",
                        "LONGEST POWERUP: 0", "CHARACTERS UNLOCKED: 1"}},
        StatisticsCase{"TwelveTokensAndRecords",
                       [](core::PrefStore& p) {
                           // Tokens are stored as a float and the other records as ints; a whole
                           // float must still show as "12".
                           p.setFloat(Keys::Tokens, 12);
                           p.setInt(Keys::LongestDistance, 31);
                           p.setInt(Keys::LongestStreak, 12);
                           // Seven digits must appear in full, without grouping or an exponent.
                           p.setInt(Keys::TotalPowerups, 1234567);
                           p.setInt(Keys::LongestPowerup, 4);
                           // A stored 0 is shown as 0, unlike a missing key, which shows 1.
                           p.setInt(Keys::CharactersUnlocked, 0);
                       },
                       {"LONGEST DISTANCE: 31", "LONGEST STREAK: 12", "TOTAL TOKENS: 12", "TOTAL POWERUPS: 1234567",
                        "LONGEST POWERUP: 4", "CHARACTERS UNLOCKED: 0"}},
        StatisticsCase{"FractionalTokensAndNegativeInt",
                       [](core::PrefStore& p) {
                           // A fraction is kept as it is, and the negative distance below is shown
                           // unclamped.
                           p.setFloat(Keys::Tokens, 2.5f);
                           p.setInt(Keys::LongestDistance, -3);
                       },
                       {"LONGEST DISTANCE: -3", "LONGEST STREAK: 0", "TOTAL TOKENS: 2.5", "TOTAL POWERUPS: 0",
                        "LONGEST POWERUP: 0", "CHARACTERS UNLOCKED: 1"}},
        StatisticsCase{"TokensAddedUpInTenths",
                       [](core::PrefStore& p) {
                           // Adding 0.1f three times gives a float of about 0.300000012; the line
                           // must show "0.3" and not those extra digits.
                           float total = 0;
                           for (int i = 0; i < 3; ++i) total += 0.1f;
                           p.setFloat(Keys::Tokens, total);
                       },
                       {"LONGEST DISTANCE: 0", "LONGEST STREAK: 0", "TOTAL TOKENS: 0.3", "TOTAL POWERUPS: 0",
                        "LONGEST POWERUP: 0", "CHARACTERS UNLOCKED: 1"}}),
    [](const ::testing::TestParamInfo<StatisticsCase>& info) { return info.param.name; });

TEST(Statistics, TokensAddedOneByOneShowWithoutADecimalPoint) {
    MenuEngine m;
    // The first round finds no key and starts from 0. Whole numbers this small are exact in a
    // float, so the sum is exactly 12.
    for (int i = 0; i < 12; ++i) m.store->setFloat(Keys::Tokens, m.store->getFloat(Keys::Tokens, 0) + 1.0f);
    m->loadScene(statisticsScene);
    m->step();
    EXPECT_EQ(m->object("TextTokens").getComponent<core::UIText>()->text(), "TOTAL TOKENS: 12");
}

TEST(Statistics, ShowsTheCharacterTheSelectionLastStored) {
    MenuEngine m;
    // Exactly the tokensToUnlock of C, the last entry.
    m.store->setFloat(Keys::Tokens, 10);
    m->loadScene(R"({"objects": [
      {"name": "A"}, {"name": "B"}, {"name": "C"},
      {"name": "Selection", "components": [{"type": "PLPPlayerSelection",
        "playerList": [{"playerIcon": "A"}, {"playerIcon": "B"}, {"playerIcon": "C", "tokensToUnlock": 10}]}]}
    ]})",
                 "Select");
    m->step();
    // One step back ends at 2, the last index of the three-entry list, so the selection goes round
    // from the first entry to C.
    m->object("Selection").sendMessage("ChangePlayer", -1);
    // The same engine loads the second scene, so the index reaches the statistics through the
    // store. Without characterPrices the line shows that index itself, not a count.
    m->loadScene(statisticsScene, "Stats");
    m->step();
    EXPECT_EQ(m->object("TextCharacters").getComponent<core::UIText>()->text(), "CHARACTERS UNLOCKED: 2");
}

// Given the characters' prices, the line counts the characters the stored
// tokens reach, the way the selection screen compares them; the stored
// "CharactersUnlocked" (the index of the one shown last) stays as it is.
TEST(Statistics, WithThePricesShowsHowManyCharactersTheTokensUnlock) {
    struct Case {
        const char* name;
        float tokens;  // below 0: none stored
        const char* shows;
    } cases[] = {
        {"a fresh installation", -1, "CHARACTERS UNLOCKED: 1"},
        {"just short of the second", 9.5f, "CHARACTERS UNLOCKED: 1"},
        {"the second's price", 10, "CHARACTERS UNLOCKED: 2"},
        {"three of four", 30, "CHARACTERS UNLOCKED: 3"},
        {"all four", 500, "CHARACTERS UNLOCKED: 4"},
    };
    std::string scene = statisticsScene;
    const std::string plain = R"({"type": "PLPStatistics"})";
    // The count is of prices not above the tokens: 9.5 reaches only 0, 10 reaches 0 and 10, and 30
    // reaches 0, 10 and 25. With nothing stored the price 0 is still reached, hence 1.
    scene.replace(scene.find(plain), plain.size(), R"({"type": "PLPStatistics", "characterPrices": [0, 10, 25, 50]})");
    for (const Case& c : cases) {
        // A new engine for each case keeps one case's tokens out of the next.
        MenuEngine m;
        if (c.tokens >= 0) m.store->setFloat(Keys::Tokens, c.tokens);
        // Without prices this would show 0, so the expected 1 to 4 can only come from counting.
        m.store->setInt(Keys::CharactersUnlocked, 0);  // the first character shown last
        m->loadScene(scene);
        m->step();
        EXPECT_EQ(m->object("TextCharacters").getComponent<core::UIText>()->text(), c.shows) << c.name;
        // The fallback -1 tells a removed key from the kept 0.
        EXPECT_EQ(m.store->getInt(Keys::CharactersUnlocked, -1), 0) << c.name << ": the stored index is kept";
    }
}
