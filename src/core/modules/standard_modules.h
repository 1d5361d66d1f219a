// The engine's standard facilities in one call: physics, animation,
// rendering (world and particles), sleep far from the camera, user interface
// and audio, in the order the frame needs them. The executable, the
// end-to-end tests and the benchmarks all build their engines through this.
#pragma once

#include <memory>

#include "core/audio/audio_device.h"
#include "core/render/render_device.h"

namespace core {

class Engine;

struct StandardModules {
    // The output; an offscreen picture of `offscreenWidth` × `offscreenHeight` when null.
    std::unique_ptr<RenderDevice> renderDevice;
    int offscreenWidth = 540;
    int offscreenHeight = 960;
    // The sound device; the system's default (or silence, said once) when null.
    std::unique_ptr<AudioDevice> audioDevice;
};

void installStandardModules(Engine& engine, StandardModules modules = {});

}  // namespace core
