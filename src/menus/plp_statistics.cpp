/*
 * Fills the statistics captions from the preference store by walking one constant table. Each row
 * names a scene object, its caption, the stored key and how to read it; start looks the object up
 * and writes caption plus number. The characters row can instead be counted from the prices and
 * the stored tokens.
 */
#include "menus/plp_statistics.h"

#include <string>
#include <string_view>

#include "core/kernel/engine.h"
#include "core/math/number_format.h"
#include "core/ui/ui_text.h"
#include "progress/stored_keys.h"

namespace {

enum class Stored { Int, Float };

struct StatisticLine {
    std::string_view objectName;
    std::string_view caption;
    std::string_view key;
    // Selects getInt or getFloat, so it has to match the way the key is written.
    Stored type;
    // Used when the key is not stored yet; converted to float for Float rows.
    int fallback;
};

// In the order the lines are filled.
constexpr StatisticLine lines[] = {
    {"TextDistance", "LONGEST DISTANCE: ", Pillarleap::Keys::LongestDistance, Stored::Int, 0},
    {"TextStreak", "LONGEST STREAK: ", Pillarleap::Keys::LongestStreak, Stored::Int, 0},
    {"TextTokens", "TOTAL TOKENS: ", Pillarleap::Keys::Tokens, Stored::Float, 0},
    {"TextPowerups", "TOTAL POWERUPS: ", Pillarleap::Keys::TotalPowerups, Stored::Int, 0},
    {"TextPowerupStreak", "LONGEST POWERUP: ", Pillarleap::Keys::LongestPowerup, Stored::Int, 0},
    // Nobody has unlocked fewer than the first character.
    {"TextCharacters", "CHARACTERS UNLOCKED: ", Pillarleap::Keys::CharactersUnlocked, Stored::Int, 1},
};

}  // namespace

int PLPStatistics::unlockedCount(const core::PrefStore& prefs) const {
    // Compared as the selection screen compares them: the stored tokens against each price.
    const float tokens = prefs.getFloat(Pillarleap::Keys::Tokens, 0);
    int count = 0;
    // The prices need no order, as each is tested by itself: with 12 tokens and prices 0, 10 and
    // 20 the count is 2.
    for (const int price : characterPrices)
        if (tokens >= static_cast<float>(price)) ++count;
    return count;
}

void PLPStatistics::start() {
    const core::PrefStore& prefs = engine().prefs();
    for (const StatisticLine& line : lines) {
        core::SceneObject* holder = scene().find(line.objectName);
        core::UIText* text = holder ? holder->getComponent<core::UIText>() : nullptr;
        // A missing object or one without a UI text skips just this row; the others are still
        // filled.
        if (!text) continue;
        // An empty price list would count 0, so the stored index is shown in that case.
        const bool counted = line.key == Pillarleap::Keys::CharactersUnlocked && !characterPrices.empty();
        const std::string number = counted ? core::formatInt(unlockedCount(prefs))
                                   : line.type == Stored::Int
                                       ? core::formatInt(prefs.getInt(line.key, line.fallback))
                                       : core::formatReal(prefs.getFloat(line.key, static_cast<float>(line.fallback)));
        text->setText(std::string(line.caption) + number);
    }
}
