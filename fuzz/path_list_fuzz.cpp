// The native-ad button path list from outside: any bytes split into entries,
// and matching against them never crashes.
#include <cstdint>
#include <string_view>

#include "ads/ui_listener.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto entries = UIListener::parseButtonPathList(text);
    for (const auto& e : entries) {
        if (!UIListener::listed(entries, e) && !e.empty() && e.back() != '\r') __builtin_trap();
    }
    (void)UIListener::listed(entries, "");
    (void)UIListener::listed(entries, text.substr(0, size / 2));
    return 0;
}
