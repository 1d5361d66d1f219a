// PLPPlayerSelection: the character selection screen.
//
// Shows one character of `playerList` at a time and steps through the list
// with wrap-around. A character is available once the collected tokens reach
// its price (tokens are a threshold, never spent). Showing an available
// character stores its index as the chosen one (and as the statistics'
// "CharactersUnlocked"); an unavailable one is drawn faded, with the token
// icon telling how many tokens are still missing, and nothing is stored.
// The optional token total shows the collected tokens the screen goes by.
#pragma once

#include <string>
#include <vector>

#include "core/kernel/reflect.h"
#include "menus/player_unlock.h"
#include "progress/stored_keys.h"

namespace Pillarleap {

class PLPPlayerSelection : public core::Component {
public:
    static void describe(core::TypeBuilder<PLPPlayerSelection>& t) {
        t.name("PLPPlayerSelection");
        t.field("playerList", &PLPPlayerSelection::playerList);
        t.field("currentPlayer", &PLPPlayerSelection::currentPlayer);
        t.field("prefsName", &PLPPlayerSelection::prefsName);
        t.field("tokensPrefsName", &PLPPlayerSelection::tokensPrefsName);
        t.field("tokenIcon", &PLPPlayerSelection::tokenIcon);
        t.field("tokenTotal", &PLPPlayerSelection::tokenTotal);
        t.op("ChangePlayer", &PLPPlayerSelection::ChangePlayer);
        t.op("SetPlayer", &PLPPlayerSelection::SetPlayer);
    }

    // Settings.
    std::vector<Types::PlayerUnlock> playerList;
    int currentPlayer = 0;
    std::string prefsName{Keys::CurrentPlayer};
    std::string tokensPrefsName{Keys::Tokens};
    // Optional; its child "Text" (a UI text) shows the tokens still missing
    // while the character shown is unavailable.
    core::ObjectRef tokenIcon;
    // Optional; its child "Text" (a UI text) shows the collected tokens, read at set-up.
    core::ObjectRef tokenTotal;

    // The alpha an unavailable character is drawn with.
    static constexpr float fadedAlpha = 0.3f;

protected:
    void start() override;

private:
    void ChangePlayer(int changeValue);
    void SetPlayer(int playerNumber);
    void tint(core::SceneObject& icon, float alpha);
    // Shows `text` on the UI text of the child "Text" of `holder`, when both are there.
    static void showText(const core::ObjectRef& holder, const std::string& text);
    bool listed(int playerNumber) const;

    float tokens = 0;
    int index = 0;
};

}  // namespace Pillarleap
