/*
 * Registers a renderer with the engine's RenderSystem and takes it out again, at the latest on
 * destruction, with system_ telling both whether there is anything to do.
 */
#include "core/render/world_renderer.h"

#include "core/kernel/engine.h"
#include "core/render/render_system.h"

namespace core {

WorldRenderer::~WorldRenderer() { leaveRenderSystem(); }

void WorldRenderer::joinRenderSystem(Engine& engine, const SceneObject& owner) {
    // Already registered, so a second call must not list it twice.
    if (system_) return;
    if (auto* s = engine.system<RenderSystem>()) s->addRenderer(*this, owner.sleeping());
    else
        engine.log().warnOnce("render:no-system",
                              "Cameras or renderers are in use but the rendering module is not installed: "
                              "nothing will be drawn");
}

void WorldRenderer::leaveRenderSystem() {
    if (system_) system_->removeRenderer(*this);
}

}  // namespace core
