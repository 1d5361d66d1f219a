// PLPLoadLevel: the navigation operations that menu controls bind to —
// load a scene by name, reload the current one, open an address with the
// system, and leave the game (a desktop's quit control). Objects kept across
// loads (the music) stay, and the time scale is left as it is, paused
// included.
#pragma once

#include <string>

#include "core/kernel/reflect.h"

namespace Pillarleap {

class PLPLoadLevel : public core::Component {
public:
    static void describe(core::TypeBuilder<PLPLoadLevel>& t) {
        t.name("PLPLoadLevel");
        t.op("LoadURL", &PLPLoadLevel::LoadURL);
        t.op("LoadLevel", &PLPLoadLevel::LoadLevel);
        t.op("RestartLevel", &PLPLoadLevel::RestartLevel);
        t.op("Quit", &PLPLoadLevel::Quit);
    }

    // Opens `urlName` through the system (no shell); a refusal is logged.
    void LoadURL(std::string urlName);
    // Loads the scene `levelName` at the end of this frame; an unknown name is logged and ignored.
    void LoadLevel(std::string levelName);
    // Loads the current scene again, by its name.
    void RestartLevel();
    // Asks the application to end after this frame (the window closes as
    // when the player closes it); what the store holds is already written.
    void Quit();
};

}  // namespace Pillarleap
