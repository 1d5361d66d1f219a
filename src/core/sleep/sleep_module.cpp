/*
 * Registers the component type on each call but builds the system only when the engine has none.
 */
#include "core/sleep/sleep_module.h"

#include <memory>

#include "core/kernel/engine.h"
#include "core/kernel/component_types.h"
#include "core/sleep/offscreen_sleep.h"

namespace core {

void installSleep(Engine& engine) {
    engine.types().add<SleepOffscreen>();
    if (!engine.system<OffscreenSleepSystem>()) engine.addSystem(std::make_unique<OffscreenSleepSystem>(engine));
}

}  // namespace core
