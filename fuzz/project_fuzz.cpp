// data/project.json from outside: parsed or refused with errors, never a crash.
#include <cstdint>
#include <string>
#include <vector>

#include "core/kernel/project.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    core::Project project;
    std::vector<std::string> errors;
    const bool ok = core::parseProject(std::string_view(reinterpret_cast<const char*>(data), size), "project.json",
                                       project, errors);
    if (ok != errors.empty()) __builtin_trap();  // success and errors never go together
    for (const auto& s : project.scenes) (void)project.sceneIndex(s.name);
    return 0;
}
