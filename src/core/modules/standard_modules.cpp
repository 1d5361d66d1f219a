/*
 * Hands the engine to each module's installer in a fixed order, moving the two devices out of the
 * by-value argument.
 */
#include "core/modules/standard_modules.h"

#include "core/anim/anim_module.h"
#include "core/audio/audio_module.h"
#include "core/kernel/engine.h"
#include "core/physics/physics_module.h"
#include "core/render/render_module.h"
#include "core/sleep/sleep_module.h"
#include "core/ui/ui_module.h"

namespace core {

void installStandardModules(Engine& engine, StandardModules modules) {
    installPhysics(engine);
    installAnimation(engine);
    // Rendering needs a device, so one is made here; a null audio device is passed on as it is.
    if (!modules.renderDevice)
        modules.renderDevice = RenderDevice::createOffscreen(modules.offscreenWidth, modules.offscreenHeight, engine.log());
    installRendering(engine, std::move(modules.renderDevice));
    installSleep(engine);
    installUi(engine);
    installAudio(engine, std::move(modules.audioDevice));
}

}  // namespace core
