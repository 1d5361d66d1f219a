/*
 * Holds the journal shared by all probes, a two-note routine and the registration of both test
 * components.
 */
#include "support/probe.h"

#include "core/kernel/engine.h"
#include "core/kernel/component_types.h"

namespace testing_support {

std::vector<std::string>& Probe::journal() {
    // Static, so entries outlive engines until cleared.
    static std::vector<std::string> entries;
    return entries;
}

core::Routine Probe::Blink(float seconds) {
    note("blink begins");
    co_await core::waitSeconds(seconds);
    note("blink ends");
}

void registerTestComponents(core::Engine& engine) {
    engine.types().add<Probe>();
    engine.types().add<Inert>();
}

}  // namespace testing_support
