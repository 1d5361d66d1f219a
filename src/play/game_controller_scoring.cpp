// PLPGameController: what a landing on a new column does to the run.
#include "play/game_controller.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/anim/animation.h"
#include "core/kernel/engine.h"
#include "core/math/number_format.h"
#include "core/math/saturating.h"
#include "play/scene_edits.h"
#include "progress/stored_keys.h"

namespace Pillarleap {

void PLPGameController::ChangeScore(core::SceneObject* landedObject) {
    core::SceneObject* player = character();
    // Both positions are needed for the distance; a column that went away
    // before its landing arrived leaves nothing to score.
    if (!landedObject || !player) {
        engine().log().warning(std::string("PLPGameController: a landing arrived without ") +
                               (landedObject ? "an active character" : "its column") + "; it is not scored");
        return;
    }
    lastLandedObject = landedObject;
    const float distance = std::fabs(landedObject->position().x - player->position().x);

    // The first entry whose distance is not exceeded wins; entry 0 is the perfect landing.
    std::size_t entry = 0;
    while (entry < landingBonuses.size() && !(distance <= landingBonuses[entry].landDistance)) ++entry;
    if (entry < landingBonuses.size()) {
        const std::int64_t bonus = landingBonuses[entry].bonusValue;
        std::int64_t points = 0;
        if (entry > 0) {
            // An ordinary landing ends the streak; only a streak that beats the
            // stored record is written.
            longestStreak = engine().prefs().getInt(Keys::LongestStreak, longestStreak);
            if (currentStreak > longestStreak) engine().prefs().setInt(Keys::LongestStreak, currentStreak);
            currentStreak = 0;
            points = bonus * scoreMultiplier;
        } else {
            core::saturatingIncrement(currentStreak);
            points = std::int64_t{core::saturatingInt(bonus * currentStreak)} * scoreMultiplier;
        }
        // A bonus from data times a long streak and a multiplier can exceed
        // an int: the score stops at the largest one (a stored best score
        // must never wrap negative).
        const int shown = core::saturatingInt(points);
        score = core::saturatingAdd(score, shown);
        levelProgress = core::saturatingAdd(levelProgress, shown);
        // Sent inside the column's collision notification, before the column
        // takes the character as its child.
        if (entry == 0) player->sendMessage("PerfectLanding", core::Value(currentStreak));
        showBonus(*player, shown);
    }
    UpdateScore();
    core::saturatingIncrement(currentDistance);
}

void PLPGameController::showBonus(const core::SceneObject& player, int points) {
    core::SceneObject* label = bonusText.get();
    if (!label) return;
    label->setPosition(player.position());
    if (auto* anim = label->getComponent<core::Animation>()) anim->play();
    std::string text = "+" + core::formatInt(points);
    if (currentStreak >= 2) text += " " + core::formatInt(currentStreak) + "X";
    setTextAt(*label, "Text", text);
}

void PLPGameController::SetScoreMultiplier(int setValue) { scoreMultiplier = setValue; }

}  // namespace Pillarleap
