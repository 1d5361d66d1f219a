#include "menus/plp_player_selection.h"

#include <algorithm>
#include <cstdint>

#include "core/kernel/engine.h"
#include "core/math/number_format.h"
#include "core/render/sprite_renderer.h"
#include "core/ui/ui_text.h"

namespace Pillarleap {

namespace {

// The picture's own renderers and those of its active descendants: an
// inactive part of the picture is not shown, so it keeps its colour.
void collectRenderers(core::SceneObject& o, std::vector<core::SpriteRenderer*>& out) {
    for (auto* r : o.getComponents<core::SpriteRenderer>()) out.push_back(r);
    for (core::SceneObject* child : o.children())
        if (child->activeInHierarchy()) collectRenderers(*child, out);
}

}  // namespace

bool PLPPlayerSelection::listed(int playerNumber) const {
    return playerNumber >= 0 && playerNumber < static_cast<int>(playerList.size());
}

void PLPPlayerSelection::start() {
    core::PrefStore& prefs = engine().prefs();
    tokens = prefs.getFloat(tokensPrefsName, tokens);
    showText(tokenTotal, core::formatReal(tokens));
    // A stored index the list no longer holds (the list was shortened) would
    // show nothing; the scene's own choice, or the first character, stands in.
    const int fallback = listed(currentPlayer) ? currentPlayer : 0;
    currentPlayer = prefs.getInt(prefsName, fallback);
    if (!listed(currentPlayer)) currentPlayer = fallback;
    SetPlayer(currentPlayer);
}

void PLPPlayerSelection::ChangePlayer(int changeValue) {
    // Summed wide so that no step value can overflow; the wrap keeps no remainder.
    const std::int64_t next = static_cast<std::int64_t>(currentPlayer) + changeValue;
    const auto last = static_cast<std::int64_t>(playerList.size()) - 1;
    if (next > last) currentPlayer = 0;
    else if (next < 0) currentPlayer = static_cast<int>(last);
    else currentPlayer = static_cast<int>(next);
    SetPlayer(currentPlayer);
}

void PLPPlayerSelection::SetPlayer(int playerNumber) {
    if (!listed(playerNumber)) {
        engine().log().warning("PLPPlayerSelection on \"" + object().name() + "\": there is no character " +
                               core::formatInt(playerNumber) + " in a list of " +
                               core::formatInt(static_cast<int>(playerList.size())) + "; nothing is shown");
        return;
    }
    for (index = 0; index < static_cast<int>(playerList.size()); ++index)
        if (core::SceneObject* icon = playerList[static_cast<std::size_t>(index)].playerIcon.get())
            icon->setActive(index == playerNumber);

    const Types::PlayerUnlock& shown = playerList[static_cast<std::size_t>(playerNumber)];
    const float price = static_cast<float>(shown.tokensToUnlock);
    const bool available = tokens >= price;
    if (core::SceneObject* icon = shown.playerIcon.get()) tint(*icon, available ? 1.0f : fadedAlpha);

    if (available) {
        if (core::SceneObject* badge = tokenIcon.get()) badge->setActive(false);
        engine().prefs().setInt(prefsName, playerNumber);
        engine().prefs().setInt(Keys::CharactersUnlocked, playerNumber);
        return;
    }
    if (core::SceneObject* badge = tokenIcon.get()) {
        badge->setActive(true);
        // Above 0 whenever the character is unavailable; the floor holds
        // also for a stored total that is not a number.
        showText(tokenIcon, core::formatReal(std::max(0.0f, price - tokens)));
    }
}

void PLPPlayerSelection::showText(const core::ObjectRef& holder, const std::string& text) {
    if (core::SceneObject* o = holder.get())
        if (core::SceneObject* label = o->find("Text"))
            if (auto* t = label->getComponent<core::UIText>()) t->setText(text);
}

void PLPPlayerSelection::tint(core::SceneObject& icon, float alpha) {
    std::vector<core::SpriteRenderer*> renderers;
    collectRenderers(icon, renderers);
    for (core::SpriteRenderer* r : renderers) r->color.a = alpha;
}

}  // namespace Pillarleap
