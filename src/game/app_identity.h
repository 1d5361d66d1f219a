// AppIdentity: the names the engine layer is told about the app it runs,
// since it knows none of its own: the app's name (the window title when the
// project gives none; SDL's per-app folder on Android), the folder its
// store lives in on the desktop, the tag a recording of inputs starts with,
// and the operations a host's message may reach.
#pragma once

#include <span>
#include <string>

#include "core/host/host_bridge.h"
#include "core/prefs/sqlite_pref_store.h"

namespace Pillarleap {

struct AppIdentity {
    std::string name;
    std::string storeFolder;
    std::string recordingTag;
    std::span<const core::HostOperation> hostOperations;

    // The game's own.
    static AppIdentity game();
    // Where its store lives: the folder, and SDL's per-app folder named
    // after the app twice (as older versions kept it).
    core::StoreNames storeNames() const { return {storeFolder, name, name}; }
};

// The host answers rewarded-ad requests and nothing more: a host that could
// name any operation could drive the whole game, whoever spoke through it.
inline constexpr core::HostOperation gameHostOperations[] = {
    {"AdEmpty", "ReceiveRewardFromAndroid"},  // the answer to a rewarded-ad request
};

inline AppIdentity AppIdentity::game() {
    return {"Pillarleap", "pillarleap", "pillarleap-input", gameHostOperations};
}

}  // namespace Pillarleap
