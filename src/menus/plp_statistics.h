// PLPStatistics: fills the statistics screen with the six stored records,
// each as a fixed caption followed by its number, when the screen's scene
// starts. It only reads the preference store, and only once.
//
// "CharactersUnlocked" holds the index of the character the selection screen
// showed last while it was available (the selection screen and stored files
// rely on it as it is), which is not how many characters are unlocked: with
// three unlocked and the first one shown last it reads 0. Given the
// characters' prices in `characterPrices` (the selection screen's
// tokensToUnlock, in its order), the line shows how many of them the stored
// tokens reach instead; without them it shows the stored index.
#pragma once

#include <vector>

#include "core/kernel/reflect.h"
#include "core/prefs/pref_store.h"

class PLPStatistics : public core::Component {
public:
    static void describe(core::TypeBuilder<PLPStatistics>& t) {
        t.name("PLPStatistics");
        t.field("characterPrices", &PLPStatistics::characterPrices);
    }

    std::vector<int> characterPrices;  // tokens at which each character becomes available

protected:
    void start() override;

private:
    int unlockedCount(const core::PrefStore& prefs) const;
};
