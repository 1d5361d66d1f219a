// InputRecording: everything from outside a run that changes it, frame by
// frame, so that the run can be played again exactly. A run is fixed by its
// seed, its data, the scene it starts in, the size of its output (the UI
// lays out by it), the stored values it starts from, and the inputs that
// reached it: virtual buttons going down and up, pointer presses on the UI,
// button clicks made without a pointer, and the application losing or
// regaining focus. Each input carries the number of the frame it was made
// before (0 for the first frame of the run; made between frames, it is what
// that frame reads as its input).
//
// The file is UTF-8 text, one item per line; blank lines and lines starting
// with '#' are skipped:
//
//   mygame-input 1                     the app's tag and the format's version, first
//   seed 1                             the shared random generator's seed
//   data fnv1a64:3f0c2a9e81b4d577      the data version (core/input/data_fingerprint.h)
//   scene Game                         the scene the run starts in
//   size 540x960                       the output size in pixels
//   pref int 2 CurrentPlayer           a stored value the run starts with
//   pref float 12.5 Tokens             (the key is the rest of the line)
//   12 press Cancel                    frame, then a virtual button going down
//   12 release Cancel                  ... or up
//   300 pointer-down 77 270.5 812      a pointer id and its position in output pixels
//   300 pointer-move 77 271 812
//   301 pointer-up 77 271 812
//   350 click GameOverCanvas/ButtonContinue   a UI button clicked without a pointer (its path)
//   400 focus-lost                     the window lost focus (or the app went to the background)
//   460 focus-gained
//   36000 end                          the run's length in frames, last
//
// The header lines (seed to pref) come before the first input, each but
// pref exactly once. Inputs come in the order they were made, their frames
// never going back, every one before the end, which is at most maxFrames.
// Reals are written with nine significant digits, so a 32-bit float reads
// back bit for bit. Whatever of a refused line an error shows is quoted
// escaped and cut short (core/util/quoted.h).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/math/vec.h"
#include "core/prefs/pref_store.h"

namespace core {

class Input;
class Time;

struct RecordedInput {
    enum class Kind { Press, Release, PointerDown, PointerMove, PointerUp, Click, FocusLost, FocusGained };
    std::uint64_t frame = 0;
    Kind kind = Kind::Press;
    std::string name;  // the button (Press, Release) or the UI button's path (Click)
    int pointer = 0;   // PointerDown, PointerMove, PointerUp
    Vec2 pixel{};
};

struct RecordedPref {
    std::string key;
    PrefValue value;
};

struct InputRecording {
    static constexpr int formatVersion = 1;
    // What a recording may ask of a run, as the command line allows it: its
    // output size (as --size) and its length (as --frames).
    static constexpr int minSide = 64;
    static constexpr int maxSide = 8192;
    static constexpr std::int64_t maxPixels = 4096 * 4096;
    static constexpr std::uint64_t maxFrames = 1'000'000'000;
    // The largest recording file read, in bytes.
    static constexpr std::size_t maxFileBytes = 64u << 20;

    // The app's name for its recordings, first in the file with the format's
    // version (the app gives it; the engine has none of its own).
    std::string tag;
    std::uint32_t seed = 0;
    std::string dataVersion;
    std::string scene;
    int width = 0, height = 0;
    std::vector<RecordedPref> prefs;
    std::vector<RecordedInput> inputs;
    std::uint64_t frames = 0;

    // The file's text.
    std::string text() const;
    // Reads a recording made under `tag`; nullopt with `error` naming
    // `file`, the line and what is wrong when the text is not a whole,
    // well-formed recording. With `buttons`, a press or release of any other
    // button is refused too.
    static std::optional<InputRecording> parse(std::string_view text, std::string_view tag, const std::string& file,
                                               std::string& error, const std::vector<std::string>* buttons = nullptr);
};

// InputRecorder: keeps the inputs of a run as they are made. It hears the
// virtual buttons through the input's change observer (which it holds while
// it lives); pointer presses, clicks and focus changes are handed to it by
// whoever passes them to the engine. Frames are counted from the frame after
// it was made.
class InputRecorder {
public:
    InputRecorder(Input& input, const Time& time);
    ~InputRecorder();
    InputRecorder(const InputRecorder&) = delete;
    InputRecorder& operator=(const InputRecorder&) = delete;

    void pointer(RecordedInput::Kind phase, int id, Vec2 pixel);
    void click(std::string path);
    void focus(bool focused);

    // Frames begun since the recorder was made.
    std::uint64_t frame() const;
    // The inputs so far, in the order they were made.
    const std::vector<RecordedInput>& inputs() const { return inputs_; }
    // The inputs that reached one of the first `frames` frames (those made
    // after the last frame never did).
    std::vector<RecordedInput> inputsBefore(std::uint64_t frames) const;

private:
    void add(RecordedInput input);

    Input& input_;
    const Time& time_;
    std::uint64_t origin_;
    std::vector<RecordedInput> inputs_;
};

// InputReplayer: hands a recording's inputs to a run, each before the frame
// it was recorded for. Buttons go to the input; every other kind goes to
// `apply`, which passes it to the engine (pointer to the UI, focus to the
// engine, a click to its button). Frames are counted from the frame after it
// was made, like the recorder's.
class InputReplayer {
public:
    InputReplayer(const InputRecording& recording, Input& input, const Time& time,
                  std::function<void(const RecordedInput&)> apply);

    // Call before every frame: makes the inputs recorded for it.
    void beforeFrame();
    // Frames begun since the replayer was made.
    std::uint64_t frame() const;
    // True once every frame of the recording has run.
    bool finished() const { return frame() >= recording_.frames; }

private:
    const InputRecording& recording_;
    Input& input_;
    const Time& time_;
    std::function<void(const RecordedInput&)> apply_;
    std::uint64_t origin_;
    std::size_t next_ = 0;
};

}  // namespace core
