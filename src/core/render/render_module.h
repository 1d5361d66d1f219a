// The rendering module's entry point: what an engine needs to draw its world.
#pragma once

#include <memory>

#include "core/render/render_device.h"

namespace core {

class Engine;

// Adds the RenderSystem drawing through `device` (an offscreen one of the
// project window's size when null) and the ParticleSimulator, whose random
// stream is seeded from the engine's generator without drawing from it.
// Registers Camera, SpriteRenderer and ParticleSystem for scene data and the
// sprite loader (`<data>/sprites/<name>.png`, 100 pixels per unit). Call once
// per engine; find the system afterwards with engine.system<RenderSystem>().
void installRendering(Engine& engine, std::unique_ptr<RenderDevice> device);

}  // namespace core
