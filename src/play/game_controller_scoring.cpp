// PLPGameController: what a landing on a new column does to the run.
#include "play/game_controller.h"

#include <cmath>

#include "core/anim/animation.h"
#include "core/engine/engine.h"
#include "core/math/number_format.h"
#include "menus/stored_keys.h"
#include "play/scene_edits.h"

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
        const int bonus = landingBonuses[entry].bonusValue;
        int points = 0;
        if (entry > 0) {
            // An ordinary landing ends the streak; only a streak that beats the
            // stored record is written.
            longestStreak = engine().prefs().getInt(Keys::LongestStreak, longestStreak);
            if (currentStreak > longestStreak) engine().prefs().setInt(Keys::LongestStreak, currentStreak);
            currentStreak = 0;
            points = bonus * scoreMultiplier;
        } else {
            ++currentStreak;
            points = bonus * currentStreak * scoreMultiplier;
        }
        score += points;
        levelProgress += points;
        // Sent inside the column's collision notification, before the column
        // takes the character as its child.
        if (entry == 0) player->sendMessage("PerfectLanding", core::Value(currentStreak));
        showBonus(*player, points);
    }
    UpdateScore();
    ++currentDistance;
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
