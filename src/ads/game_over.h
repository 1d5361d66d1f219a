// GameOver: asks for an interstitial each time the game-over screen it sits
// on is shown, after noting the game over in the log.
#pragma once

#include "core/kernel/reflect.h"

class GameOver : public core::Component {
public:
    static void describe(core::TypeBuilder<GameOver>& t);

protected:
    void onEnable() override;
};
