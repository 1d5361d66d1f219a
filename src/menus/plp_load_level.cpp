/*
 * Forwards menu operations to the engine's device, scene manager and quit request, and keeps no
 * state of its own.
 */
#include "menus/plp_load_level.h"

#include "core/kernel/engine.h"
#include "core/kernel/scene_manager.h"

namespace Pillarleap {

void PLPLoadLevel::LoadURL(std::string urlName) { engine().device().openUrl(urlName); }

void PLPLoadLevel::LoadLevel(std::string levelName) { engine().scenes().requestLoad(levelName); }

// Shares LoadLevel's path, so a restart is also only requested.
void PLPLoadLevel::RestartLevel() { LoadLevel(engine().scenes().currentName()); }

void PLPLoadLevel::Quit() { engine().requestQuit(); }

}  // namespace Pillarleap
