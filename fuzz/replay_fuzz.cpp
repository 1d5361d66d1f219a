// A recording of a run's inputs from outside (--replay): any bytes are read
// or refused with one short, printable line, and a recording that is read
// writes out as text that reads back the same, field for field, and writes
// out the same again.
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/input/input_recording.h"
#include "game/app_identity.h"

namespace {

// The game's tag for its recordings.
const std::string tag = Pillarleap::AppIdentity::game().recordingTag;

bool sameValue(const core::PrefValue& a, const core::PrefValue& b) {
    if (a.index() != b.index()) return false;
    if (const int* i = std::get_if<int>(&a)) return *i == std::get<int>(b);
    return std::bit_cast<std::uint32_t>(std::get<float>(a)) == std::bit_cast<std::uint32_t>(std::get<float>(b));
}

bool same(const core::InputRecording& a, const core::InputRecording& b) {
    if (a.seed != b.seed || a.dataVersion != b.dataVersion || a.scene != b.scene || a.width != b.width ||
        a.height != b.height || a.frames != b.frames || a.prefs.size() != b.prefs.size() ||
        a.inputs.size() != b.inputs.size())
        return false;
    for (std::size_t i = 0; i < a.prefs.size(); ++i)
        if (a.prefs[i].key != b.prefs[i].key || !sameValue(a.prefs[i].value, b.prefs[i].value)) return false;
    for (std::size_t i = 0; i < a.inputs.size(); ++i) {
        const core::RecordedInput& x = a.inputs[i];
        const core::RecordedInput& y = b.inputs[i];
        if (x.frame != y.frame || x.kind != y.kind || x.name != y.name || x.pointer != y.pointer ||
            std::bit_cast<std::uint32_t>(x.pixel.x) != std::bit_cast<std::uint32_t>(y.pixel.x) ||
            std::bit_cast<std::uint32_t>(x.pixel.y) != std::bit_cast<std::uint32_t>(y.pixel.y))
            return false;
    }
    return true;
}

// One line, printable, short, whatever the input held.
void checkError(const std::string& error) {
    if (error.empty() || error.size() > 1000) __builtin_trap();
    for (const char c : error)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    static const std::vector<std::string> buttons = {"Cancel", "Jump", "Left", "Right", "Submit"};
    for (const std::vector<std::string>* known : {static_cast<const std::vector<std::string>*>(nullptr), &buttons}) {
        std::string error;
        const auto first = core::InputRecording::parse(text, tag, "run.txt", error, known);
        if (!first) {
            checkError(error);
            continue;
        }
        if (first->frames > core::InputRecording::maxFrames || first->width > core::InputRecording::maxSide ||
            first->height > core::InputRecording::maxSide ||
            std::int64_t{first->width} * first->height > core::InputRecording::maxPixels)
            __builtin_trap();
        const std::string written = first->text();
        const auto again = core::InputRecording::parse(written, tag, "run.txt", error, known);
        if (!again || !same(*first, *again) || again->text() != written) __builtin_trap();
    }
    return 0;
}
