#include "core/render/render_module.h"

#include <memory>

#include "core/kernel/engine.h"
#include "core/render/camera.h"
#include "core/render/particle_simulator.h"
#include "core/render/particle_system.h"
#include "core/render/render_system.h"
#include "core/render/sprite.h"
#include "core/render/sprite_renderer.h"
#include "core/render/view_scale.h"
#include "core/kernel/component_types.h"

namespace core {

namespace {

// Mixed into the particle seed so the particle stream is not the game's own sequence replayed.
constexpr std::uint32_t particleStreamSalt = 0x9E3779B9u;

}  // namespace

void installRendering(Engine& engine, std::unique_ptr<RenderDevice> device) {
    engine.types().add<Camera>();
    engine.types().add<SpriteRenderer>();
    engine.types().add<ParticleSystem>();
    engine.types().add<ViewScale>();
    engine.assets().setLoader<Sprite>([files = engine.assets().sharedFiles(), budget = std::make_shared<PictureBudget>()](
                                          const std::string& name, std::string& error) {
        return loadSpriteAsset(*files, name, error, budget.get());
    });
    if (!engine.system<ParticleSimulator>()) {
        // A copy of the engine's generator: reading it leaves the game's sequence untouched.
        Random copy = engine.random();
        engine.addSystem(std::make_unique<ParticleSimulator>(copy.next() ^ particleStreamSalt));
    }
    if (!engine.system<RenderSystem>()) engine.addSystem(std::make_unique<RenderSystem>(engine, std::move(device)));
}

}  // namespace core
