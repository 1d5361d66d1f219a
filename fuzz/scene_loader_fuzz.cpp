// Scene data from outside: any bytes must give a loaded scene or clear
// errors, never a crash, and a loaded scene must survive a few frames.
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static auto engine = fuzzing::makeEngine();
    engine->log().setEnabled(true);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (engine->scenes().loadFromJson("Fuzz", text, "scenes/Fuzz.json")) engine->step(3);
    // Start the next input from an empty scene so objects never pile up.
    engine->scenes().loadFromJson("Empty", R"({"objects": []})");
    engine->step(1);
    return 0;
}
