// PLPGameController: the endless row of columns, pickups on every few of
// them, and the level-ups that widen the heights and add moving columns.
#include "play/game_controller.h"

#include <algorithm>
#include <limits>

#include "core/anim/animation.h"
#include "core/audio/audio_source.h"
#include "core/kernel/engine.h"
#include "core/math/number_format.h"
#include "core/math/saturating.h"
#include "core/ui/ui_text.h"
#include "core/ui/ui_world_anchor.h"
#include "play/scene_edits.h"

namespace Pillarleap {

void PLPGameController::createColumn(int columnCount, bool giveBonus) {
    core::Random& random = engine().random();
    for (int n = 0; n < columnCount; ++n) {
        // The draws come in a fixed order (moving test, template, gap, height,
        // then the pickup when one is due) so that a seed replays a run.
        const bool moving = random.value() < movingColumnChance;
        const std::vector<core::TemplateRef>& list = moving ? movingColumns : columns;
        const int pick = random.range(0, static_cast<int>(list.size()));
        const core::Template* source = list.empty() ? nullptr : list[static_cast<std::size_t>(pick)].get();
        if (!source) {
            engine().log().warnOnce(moving ? "PLPGameController.movingColumns" : "PLPGameController.columns",
                                    std::string("PLPGameController: no template in ") +
                                        (moving ? "movingColumns" : "columns") + " to make a column from");
            return;
        }
        core::SceneObject* column = scene().instantiate(*source, {nextColumnPosition.x, nextColumnPosition.y, 0});
        if (!column) return;
        if (!giveBonus) lastLandedObject = column;
        madeObjects_.emplace_back(column);
        nextColumnPosition.x += random.range(columnGapRange.x, columnGapRange.y);
        // The height is absolute, drawn now for the column after this one.
        nextColumnPosition.y = random.range(columnHeightRange.x, columnHeightRange.y);
        column->sendMessage("SetMoveRange", core::Value(columnHeightRange));
        if (!giveBonus) column->sendMessage("NoBonus");

        core::saturatingIncrement(itemRateCount);
        if (itemRateCount >= itemRate) {
            const int item = random.range(0, static_cast<int>(items.size()));
            const core::Template* pickup = items.empty() ? nullptr : items[static_cast<std::size_t>(item)].get();
            if (core::SceneObject* made = pickup ? scene().instantiate(*pickup, column->position()) : nullptr)
                madeObjects_.emplace_back(made);
            else if (!pickup) engine().log().warnOnce("PLPGameController.items",
                                         "PLPGameController: no template in items to place a pickup from");
            itemRateCount = 0;
        }
    }
}

void PLPGameController::UpdateScore() {
    if (core::SceneObject* o = scoreText.get())
        if (auto* text = o->getComponent<core::UIText>()) text->setText(core::formatInt(score));
    // One level per call; progress beyond it waits for the next call.
    if (levelProgress >= levelUpEveryScore) {
        levelProgress -= levelUpEveryScore;
        LevelUp();
    }
}

void PLPGameController::LevelUp() {
    core::Vec2 range = columnHeightRange + columnHeightIncrease;
    range.x = std::max(range.x, columnHeightMax.x);
    range.y = std::min(range.y, columnHeightMax.y);
    columnHeightRange = range;
    movingColumnChance += increaseMovingColumnChance;
    if (core::AudioSource* audio = soundPlayer(); audio && soundLevelUp) audio->playOneShot(soundLevelUp);
    if (level < std::numeric_limits<int>::max()) ++level;
    showLevelUp();
}

void PLPGameController::showLevelUp() {
    core::SceneObject* label = levelUpText.get();
    core::SceneObject* player = character();
    if (!label || !player) return;
    label->setPosition(player->position());
    // Under the character, going with it while its column moves, beside the
    // power bar that follows it too, so that neither slides over the other.
    if (auto* anchor = label->getComponent<core::UIWorldAnchor>()) anchor->target = core::ObjectRef(player);
    if (auto* anim = label->getComponent<core::Animation>()) anim->play();
    setTextAt(*label, "Text", "LEVEL " + core::formatInt(level) + "  升级");
}

}  // namespace Pillarleap
