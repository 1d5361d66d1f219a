// The engine a fuzz target drives: headless, quiet, every game component
// registered, the standard modules on an offscreen output and no sound card.
#pragma once

#include <memory>

#include "core/engine/engine.h"
#include "core/modules/standard_modules.h"
#include "core/scene/scene_manager.h"
#include "play/game_components.h"

namespace fuzzing {

inline std::unique_ptr<core::Engine> makeEngine(core::EngineConfig config = {}) {
    config.logToStderr = false;
    if (config.dataRoot == "data") config.dataRoot = PL_SOURCE_DATA;
    auto engine = std::make_unique<core::Engine>(std::move(config));
    core::StandardModules modules;
    modules.offscreenWidth = 64;
    modules.offscreenHeight = 64;
    modules.audioDevice = core::AudioDevice::openNull(engine->log());
    core::installStandardModules(*engine, std::move(modules));
    Pillarleap::registerGameComponents(engine->types());
    return engine;
}

}  // namespace fuzzing
