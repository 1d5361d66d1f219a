// PLPGameController: timed powerups, started by "ActivatePowerup".
#include "play/game_controller.h"

#include "core/kernel/engine.h"
#include "core/math/saturating.h"
#include "core/ui/ui_image.h"
#include "play/scene_edits.h"
#include "progress/stored_keys.h"

namespace Pillarleap {

core::Routine PLPGameController::ActivatePowerup(int powerupIndex) {
    // The index comes from a pickup's scene data; one outside the list must
    // not reach past it.
    if (powerupIndex < 0 || powerupIndex >= static_cast<int>(powerups.size())) {
        engine().log().error("PLPGameController: \"ActivatePowerup\" with " + std::to_string(powerupIndex) +
                             ", but this scene has " + std::to_string(powerups.size()) + " powerups; nothing started");
        co_return;
    }
    // Looked up by index at every step: the entry is the scene's, the routine only counts it down.
    const auto at = static_cast<std::size_t>(powerupIndex);
    const auto entry = [this, at]() -> Types::Powerup& { return powerups[at]; };

    if (entry().duration > 0) {
        // A refill: the routine already counting this kind goes on with the new time.
        entry().duration = entry().durationMax;
        core::saturatingIncrement(totalPowerups);
        core::saturatingIncrement(currentPowerUpStreak);
        co_return;
    }

    setActiveIfSet(entry().icon, true);
    if (!entry().startFunction.empty()) object().sendMessage(entry().startFunction, core::Value(entry().startParamater));
    entry().duration = entry().durationMax;

    while (entry().duration > 0) {
        // One frame at a time, taking off that frame's game time, so the
        // countdown follows game time exactly and stands still while paused.
        co_await core::nextFrame();
        entry().duration -= engine().time().deltaTime();
        if (core::SceneObject* icon = entry().icon.get())
            if (core::SceneObject* fill = icon->find("FillAmount"))
                if (auto* image = fill->getComponent<core::UIImage>())
                    image->fillAmount = entry().duration / entry().durationMax;
    }

    if (!entry().endFunction.empty()) object().sendMessage(entry().endFunction, core::Value(entry().endParamater));
    setActiveIfSet(entry().icon, false);
    core::saturatingIncrement(totalPowerups);
    longestPowerUpStreak = engine().prefs().getInt(Keys::LongestPowerup, longestPowerUpStreak);
    if (currentPowerUpStreak > longestPowerUpStreak) engine().prefs().setInt(Keys::LongestPowerup, currentPowerUpStreak);
    currentPowerUpStreak = 0;
}

}  // namespace Pillarleap
