/*
 * Writes, reads, records and replays a run's inputs as lines of text. InputRecorder listens to
 * Input for button changes, takes pointer, click and focus events from its caller, and stamps each
 * with a frame counted from its own construction. InputRecording::text() turns a header and the
 * inputs into text, and parse() reads them back, refusing a file at its first wrong line.
 * InputReplayer hands the inputs out again by frame, also counted from its own construction, so
 * recorder and replayer must be created at the same point of a run for the frames to agree.
 */
#include "core/input/input_recording.h"

#include <algorithm>
#include <iterator>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/input/input.h"
#include "core/time/time.h"
#include "core/util/quoted.h"

namespace core {

namespace {

using Kind = RecordedInput::Kind;


struct KindName {
    Kind kind;
    std::string_view name;
};
// Both directions use this table: text() looks names up by kind and parse() looks kinds up by
// name. A kind without an entry would be written as "?" and could not be read back.
constexpr KindName kindNames[] = {
    {Kind::Press, "press"},           {Kind::Release, "release"},         {Kind::PointerDown, "pointer-down"},
    {Kind::PointerMove, "pointer-move"}, {Kind::PointerUp, "pointer-up"}, {Kind::Click, "click"},
    {Kind::FocusLost, "focus-lost"},  {Kind::FocusGained, "focus-gained"},
};

std::string_view nameOf(Kind kind) {
    for (const KindName& k : kindNames)
        if (k.kind == kind) return k.name;
    return "?";
}

bool isPointer(Kind kind) { return kind == Kind::PointerDown || kind == Kind::PointerMove || kind == Kind::PointerUp; }

// Nine significant digits: a 32-bit float reads back bit for bit.
std::string real(float value) { return fmt::format("{:.9g}", value); }

// The next word of `rest` (up to a space), which is taken off it.
std::string_view word(std::string_view& rest) {
    // From " 12 press Jump" this takes "12" and leaves " press Jump"; the space left in front is
    // skipped by the next call.
    const std::size_t start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        rest = {};
        return {};
    }
    rest.remove_prefix(start);
    const std::size_t end = rest.find(' ');
    const std::string_view w = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
    return w;
}

std::string_view trimmed(std::string_view s) {
    const std::size_t start = s.find_first_not_of(' ');
    if (start == std::string_view::npos) return {};
    const std::size_t end = s.find_last_not_of(' ');
    return s.substr(start, end - start + 1);
}

// The whole text must be consumed, so "12x" fails although from_chars reads 12 from it. A value
// out of range for T fails too, as does a minus sign when T is unsigned.
template <class T>
bool number(std::string_view text, T& out) {
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc{} && end == text.data() + text.size();
}

// from_chars accepts "inf" and "nan", which no position or stored value may be.
bool finiteReal(std::string_view text, float& out) { return number(text, out) && std::isfinite(out); }

// Names (a scene, a button, an object path, a stored key) are written back on
// a line of their own: a control character in one (a carriage return at its
// end, read off as the line's ending) would not read back the same.
bool plainName(std::string_view name) {
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    return true;
}

// The header's lines, one a key, in the order a recording without one is
// told of it: how each reads the rest of its line into the recording (an
// error saying what is wrong, or empty), whether it comes once only, and
// what a recording without it is told (nothing for one that may be absent).
struct HeaderKey {
    std::string_view key;
    bool once;
    const char* missing;
    std::string (*read)(std::string_view rest, InputRecording& r);
};

// parse() finds an entry by the line's first word, so header lines may stand in any order. The
// readers get the rest of the line with its leading space and trim it themselves.
const HeaderKey headerKeys[] = {
    {"seed", true, "no seed line: a recording names the seed its run was played with",
     [](std::string_view rest, InputRecording& r) -> std::string {
         if (!number(trimmed(rest), r.seed))
             return fmt::format("the seed {} is not a whole number from 0 to 4294967295", quoted(trimmed(rest)));
         return {};
     }},
    {"data", true, "no data line: a recording names the data version it was made on",
     [](std::string_view rest, InputRecording& r) -> std::string {
         r.dataVersion = std::string(trimmed(rest));
         if (r.dataVersion.empty() || r.dataVersion.find(' ') != std::string::npos || !plainName(r.dataVersion))
             return "the data version must be one word of printable characters";
         return {};
     }},
    {"scene", true, "no scene line: a recording names the scene its run starts in",
     [](std::string_view rest, InputRecording& r) -> std::string {
         r.scene = std::string(trimmed(rest));
         if (r.scene.empty()) return "the scene line names no scene";
         if (!plainName(r.scene)) return "the scene name holds a control character";
         return {};
     }},
    {"size", true, "no size line: a recording names its output size",
     [](std::string_view rest, InputRecording& r) -> std::string {
         using R = InputRecording;
         const std::string_view size = trimmed(rest);
         const std::size_t x = size.find('x');
         // The tests run left to right, so the sides are compared with their limits only once both
         // have been read, and the product is taken in 64 bits. "1280x720" splits at index 4 into
         // 1280 and 720; a second x, as in "1280x720x2", leaves "720x2", which number() refuses.
         if (x == std::string_view::npos || !number(size.substr(0, x), r.width) ||
             !number(size.substr(x + 1), r.height) || r.width < R::minSide || r.height < R::minSide ||
             r.width > R::maxSide || r.height > R::maxSide || std::int64_t{r.width} * r.height > R::maxPixels)
             return fmt::format("the size {} is not WIDTHxHEIGHT with each side from {} to {} pixels and "
                                "at most {} pixels in all, as --size allows",
                                quoted(size), R::minSide, R::maxSide, R::maxPixels);
         return {};
     }},
    {"pref", false, nullptr,
     [](std::string_view rest, InputRecording& r) -> std::string {
         // The key comes last because it may contain spaces: in "pref int 3 best score" the type
         // is int, the value 3 and the key "best score".
         const std::string_view type = word(rest);
         const std::string_view value = word(rest);
         const std::string_view key = trimmed(rest);
         if (key.empty()) return "a pref line wants a type, a value and a key";
         if (!plainName(key)) return "the key holds a control character";
         RecordedPref p{std::string(key), 0};
         if (type == "int") {
             int i = 0;
             if (!number(value, i)) return fmt::format("{} is not a 32-bit int", quoted(value));
             p.value = i;
         } else if (type == "float") {
             float f = 0;
             if (!finiteReal(value, f)) return fmt::format("{} is not a finite real", quoted(value));
             p.value = f;
         } else {
             return fmt::format("the pref type {} is neither int nor float", quoted(type));
         }
         // Only keys are compared, so one key stored as an int and again as a float is a duplicate
         // too.
         for (const RecordedPref& q : r.prefs)
             if (q.key == p.key) return fmt::format("the key {} is stored twice", quoted(p.key));
         r.prefs.push_back(std::move(p));
         return {};
     }},
};

}  // namespace

// The order of the parts matters to parse(): the tag and version first, header lines before the
// inputs, the end line last. A press of Jump at frame 12 becomes "12 press Jump", and a run of 600
// frames closes with "600 end".
std::string InputRecording::text() const {
    std::string out = fmt::format("{} {}\nseed {}\ndata {}\nscene {}\nsize {}x{}\n", tag, formatVersion, seed,
                                  dataVersion, scene, width, height);
    for (const RecordedPref& p : prefs) {
        if (const int* i = std::get_if<int>(&p.value)) out += fmt::format("pref int {} {}\n", *i, p.key);
        else out += fmt::format("pref float {} {}\n", real(std::get<float>(p.value)), p.key);
    }
    for (const RecordedInput& in : inputs) {
        out += fmt::format("{} {}", in.frame, nameOf(in.kind));
        if (in.kind == Kind::Press || in.kind == Kind::Release || in.kind == Kind::Click) out += " " + in.name;
        else if (isPointer(in.kind)) out += fmt::format(" {} {} {}", in.pointer, real(in.pixel.x), real(in.pixel.y));
        out += "\n";
    }
    out += fmt::format("{} end\n", frames);
    return out;
}

// Reads the text line by line, passing over blank lines and those starting with #. On failure the
// result is empty and error holds the file, the line number where one applies, and the reason.
// With buttons given, a press or release must name one of them; with null, names are not checked
// against a list.
std::optional<InputRecording> InputRecording::parse(std::string_view text, std::string_view tag,
                                                    const std::string& file, std::string& error,
                                                    const std::vector<std::string>* buttons) {
    InputRecording r;
    r.tag = std::string(tag);
    int lineNumber = 0;
    auto fail = [&](const std::string& what) {
        error = fmt::format("{}: line {}: {}", file, lineNumber, what);
        return std::nullopt;
    };
    bool sawFormat = false, sawEnd = false;
    bool sawKey[std::size(headerKeys)] = {};
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t end = text.find('\n', at);
        // A last line without a newline runs to the end of the text, which sets at to size + 1 and
        // stops the loop. After a trailing newline there is one more pass over an empty line,
        // which is skipped.
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.find('\0') != std::string_view::npos) return fail("holds a NUL byte: this is not a recording");
        line = trimmed(line);
        if (line.empty() || line.front() == '#') continue;

        std::string_view rest = line;
        const std::string_view first = word(rest);
        if (!sawFormat) {
            if (tag.empty() || first != tag)
                return fail(fmt::format("expected \"{} {}\" first: this is not a recording of inputs", tag,
                                        formatVersion));
            int version = 0;
            const std::string_view v = word(rest);
            if (!number(v, version) || !trimmed(rest).empty())
                return fail(fmt::format("expected \"{} {}\", got {}", tag, formatVersion, quoted(line)));
            if (version != formatVersion)
                return fail(fmt::format("format version {} is not one this build reads (it reads {})", version,
                                        formatVersion));
            sawFormat = true;
            continue;
        }
        if (sawEnd) return fail(fmt::format("{} after the end line", quoted(line)));

        // A leading digit marks an input or the end line; anything else is taken as a header key,
        // so "-5 press Jump" is never read as a frame number.
        const bool isInput = !first.empty() && first.front() >= '0' && first.front() <= '9';
        if (!isInput) {
            if (!r.inputs.empty()) return fail(fmt::format("the header line {} comes after the inputs", quoted(line)));
            const auto key = std::find_if(std::begin(headerKeys), std::end(headerKeys),
                                          [&](const HeaderKey& k) { return k.key == first; });
            if (key == std::end(headerKeys)) return fail(fmt::format("unknown line {}", quoted(line)));
            bool& seen = sawKey[static_cast<std::size_t>(key - std::begin(headerKeys))];
            if (key->once && seen) return fail(fmt::format("a second {} line", key->key));
            seen = true;
            if (const std::string wrong = key->read(rest, r); !wrong.empty()) return fail(wrong);
            continue;
        }

        RecordedInput in;
        if (!number(first, in.frame)) return fail(fmt::format("the frame {} is not a whole number", quoted(first)));
        if (in.frame > maxFrames)
            return fail(fmt::format("frame {} is past the {} frames a run may have, as --frames allows", in.frame,
                                    maxFrames));
        const std::string_view kind = word(rest);
        if (kind == "end") {
            if (!trimmed(rest).empty()) return fail("nothing may follow \"end\" on its line");
            // frames is a count, while inputs are numbered from 0: a run of 10 frames has inputs
            // for frames 0 to 9, so one made for frame 10 makes "10 end" fail.
            if (!r.inputs.empty() && r.inputs.back().frame >= in.frame)
                return fail(fmt::format("the run ends at frame {}, but an input was made for frame {}", in.frame,
                                        r.inputs.back().frame));
            r.frames = in.frame;
            sawEnd = true;
            continue;
        }
        bool known = false;
        for (const KindName& k : kindNames)
            if (k.name == kind) {
                in.kind = k.kind;
                known = true;
            }
        if (!known) return fail(fmt::format("unknown input {}", quoted(kind)));
        // Equal frames are allowed, since several inputs can fall in one frame and keep their
        // order. The replayer relies on this sorting: it stops at the first input that is not yet
        // due.
        if (!r.inputs.empty() && in.frame < r.inputs.back().frame)
            return fail(fmt::format("frame {} comes after frame {}: inputs must be in the order they were made",
                                    in.frame, r.inputs.back().frame));
        if (in.kind == Kind::Press || in.kind == Kind::Release) {
            in.name = std::string(word(rest));
            if (in.name.empty()) return fail(fmt::format("{} names no button", quoted(kind)));
            if (!plainName(in.name)) return fail("the button name holds a control character");
            if (buttons && std::find(buttons->begin(), buttons->end(), in.name) == buttons->end())
                return fail(fmt::format("unknown button {} (the virtual buttons are {})", quoted(in.name),
                                        fmt::join(*buttons, ", ")));
        } else if (in.kind == Kind::Click) {
            // A path may contain spaces, so it takes all that is left of the line. rest is then
            // emptied to pass the leftover check below.
            in.name = std::string(trimmed(rest));
            rest = {};
            if (in.name.empty()) return fail("\"click\" names no button");
            if (!plainName(in.name)) return fail("the button path holds a control character");
        } else if (isPointer(in.kind)) {
            if (!number(word(rest), in.pointer)) return fail(fmt::format("{} wants a pointer id first", quoted(kind)));
            if (!finiteReal(word(rest), in.pixel.x) || !finiteReal(word(rest), in.pixel.y))
                return fail(fmt::format("{} wants a position: two finite reals", quoted(kind)));
        }
        if (!trimmed(rest).empty()) return fail(fmt::format("{} is more than a {} line", quoted(line), kind));
        r.inputs.push_back(std::move(in));
    }
    lineNumber = 0;
    auto missing = [&](const char* what) {
        error = fmt::format("{}: {}", file, what);
        return std::nullopt;
    };
    if (!sawFormat) return missing("empty: this is not a recording of inputs");
    for (std::size_t k = 0; k < std::size(headerKeys); ++k)
        if (headerKeys[k].missing && !sawKey[k]) return missing(headerKeys[k].missing);
    if (!sawEnd) return missing("no end line: the recording was cut short");
    return r;
}

InputRecorder::InputRecorder(Input& input, const Time& time)
    : input_(input), time_(time), origin_(time.frameCount()) {
    // The callback holds this, so the recorder must stay where it was created until its destructor
    // removes the callback, and input must outlive it. Input keeps one observer: a second recorder
    // on the same Input would replace this one's.
    input_.setChangeObserver([this](std::string_view button, bool pressed) {
        RecordedInput in;
        in.kind = pressed ? Kind::Press : Kind::Release;
        in.name = std::string(button);
        add(std::move(in));
    });
}

InputRecorder::~InputRecorder() { input_.setChangeObserver({}); }

// If frameCount() was 120 when the recorder was built, that moment is frame 0, and an input at
// count 123 gets frame 3.
std::uint64_t InputRecorder::frame() const { return time_.frameCount() - origin_; }

void InputRecorder::add(RecordedInput input) {
    input.frame = frame();
    inputs_.push_back(std::move(input));
}

void InputRecorder::pointer(RecordedInput::Kind phase, int id, Vec2 pixel) {
    RecordedInput in;
    in.kind = phase;
    in.pointer = id;
    in.pixel = pixel;
    add(std::move(in));
}

void InputRecorder::click(std::string path) {
    RecordedInput in;
    in.kind = Kind::Click;
    in.name = std::move(path);
    add(std::move(in));
}

void InputRecorder::focus(bool focused) {
    RecordedInput in;
    in.kind = focused ? Kind::FocusGained : Kind::FocusLost;
    add(std::move(in));
}

// The bound is exclusive, which matches the rule in parse(): with frames at 10, an input stamped
// 10 is left out and the remaining ones fit before "10 end".
std::vector<RecordedInput> InputRecorder::inputsBefore(std::uint64_t frames) const {
    std::vector<RecordedInput> out;
    for (const RecordedInput& in : inputs_)
        if (in.frame < frames) out.push_back(in);
    return out;
}

InputReplayer::InputReplayer(const InputRecording& recording, Input& input, const Time& time,
                             std::function<void(const RecordedInput&)> apply)
    : recording_(recording), input_(input), time_(time), apply_(std::move(apply)), origin_(time.frameCount()) {}

std::uint64_t InputReplayer::frame() const { return time_.frameCount() - origin_; }

// Applies each input due by now and moves next_ past it, so none is applied twice. The test is <=
// rather than equality, so inputs of a frame for which no call came are made up at the next one.
// Presses made here become edges at the next Input::beginFrame().
void InputReplayer::beforeFrame() {
    const std::uint64_t now = frame();
    const std::vector<RecordedInput>& inputs = recording_.inputs;
    for (; next_ < inputs.size() && inputs[next_].frame <= now; ++next_) {
        const RecordedInput& in = inputs[next_];
        // Press and release go straight to the virtual button, as the recorder saw them after key
        // mapping. Two keys held on one button were recorded as one press, so one holder is enough
        // here. Other kinds go to apply_, and are passed over when it is empty.
        if (in.kind == Kind::Press) input_.pressButton(in.name);
        else if (in.kind == Kind::Release) input_.releaseButton(in.name);
        else if (apply_) apply_(in);
    }
}

}  // namespace core
