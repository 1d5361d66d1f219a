// PlayerUnlock: one selectable character of the selection screen — its
// picture there and the number of collected tokens at which it becomes
// available. Filled by scene data; no behaviour of its own.
#pragma once

#include "core/kernel/ref.h"
#include "core/kernel/field_codec.h"

namespace Pillarleap::Types {

struct PlayerUnlock {
    core::ObjectRef playerIcon;
    int tokensToUnlock = 5;
};

inline void describe(core::RecordFields<PlayerUnlock>& f) {
    f("playerIcon", &PlayerUnlock::playerIcon);
    f("tokensToUnlock", &PlayerUnlock::tokensToUnlock);
}

}  // namespace Pillarleap::Types
