/*
 * Turns the argument list into Options, or into a status to exit with. CLI11 writes flags and
 * plain strings straight into the result, while numeric options and the size arrive as text and
 * are converted afterwards by the check functions. Each of those writes its output only when the
 * value passes and otherwise returns a message. The first message stops the later checks and goes
 * through usageError, so a caller must look at exitStatus before it uses the options.
 */
#include "command_line.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "core/input/input_recording.h"
#include "core/render/draw_list.h"
#include "core/render/png_file.h"

namespace app {

// A replay's recording is held to the same bounds as the options it stands for.
static_assert(core::InputRecording::minSide == minSide);
static_assert(core::InputRecording::maxSide == core::maxPictureSide);
static_assert(core::InputRecording::maxPixels == core::maxPicturePixels);
static_assert(core::InputRecording::maxFrames == static_cast<std::uint64_t>(maxFrames));

namespace {

// A whole number in plain decimal digits, all of the text (no sign but a
// leading '-', no spaces, no exponent).
template <class Int>
std::optional<Int> wholeNumber(std::string_view text) {
    Int value{};
    // from_chars stops without an error at the first character it cannot use, so the test on end
    // is what refuses trailing text: "60x" yields 60 with end at the x. Empty text and a number
    // too large for Int come back as an error instead.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Follows the same whole-text rule as wholeNumber, but takes exponents, so "1e3" is 1000.
// from_chars also accepts "inf" and "nan", which isfinite turns away; a NaN would otherwise slip
// through the callers' range tests, since every comparison with it is false.
std::optional<double> realNumber(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Each numeric option is read as text and checked here, so that a value out
// of range is reported with the real bounds in plain numbers.
std::string checkSeconds(const std::string& text, double& seconds) {
    const auto v = realNumber(text);
    if (!v || *v <= 0 || *v > maxSeconds)
        return fmt::format("--seconds must be a number above 0 and at most {} (got {})", maxSeconds, text);
    seconds = *v;
    return {};
}

std::string checkFrames(const std::string& text, int& frames) {
    const auto v = wholeNumber<long long>(text);
    if (!v || *v < 1 || *v > maxFrames)
        return fmt::format("--frames must be a whole number from 1 to {} (got {})", maxFrames, text);
    // The range test above has to come first: it guarantees that the value fits an int.
    frames = static_cast<int>(*v);
    return {};
}

std::string checkSeed(const std::string& text, std::uint32_t& seed) {
    const auto v = wholeNumber<long long>(text);
    constexpr auto most = std::numeric_limits<std::uint32_t>::max();
    // The comparison is made in long long, so 4294967296 is seen as one too many instead of
    // wrapping to 0, and "-1" is refused as negative.
    if (!v || *v < 0 || *v > most) return fmt::format("--seed must be a whole number from 0 to {} (got {})", most, text);
    seed = static_cast<std::uint32_t>(*v);
    return {};
}

// The optional stays empty unless a skill was given, which lets parseCommandLine tell an explicit
// 0 from no option at all.
std::string checkSkill(const std::string& text, std::optional<double>& skill) {
    const auto v = realNumber(text);
    if (!v || *v < 0 || *v > 1)
        return fmt::format("--bot-skill wants a number from 0 to 1 (1: the bot makes no human errors), got \"{}\"", text);
    skill = *v;
    return {};
}

}  // namespace

int usageError(const std::string& message) {
    std::fprintf(stderr, "pillarleap: %s\nRun 'pillarleap --help' for the options.\n", message.c_str());
    return 2;
}

// Works in three stages: the shape of the text, then each side, then the area. Width and height
// are left untouched unless all three pass.
std::string checkSize(const std::string& text, int& width, int& height) {
    // Only the first x splits the text. In "10x20x30" the height part is "20x30", which
    // wholeNumber refuses.
    const auto x = text.find_first_of("xX");
    // The npos test matters for both parts: without it, "1080" would be taken as width and height
    // alike, because substr(0, npos) is the whole text and npos + 1 wraps to 0.
    const auto w = x == std::string::npos ? std::nullopt : wholeNumber<long long>(std::string_view(text).substr(0, x));
    const auto h = x == std::string::npos ? std::nullopt : wholeNumber<long long>(std::string_view(text).substr(x + 1));
    if (!w || !h || *w <= 0 || *h <= 0)
        return fmt::format("--size must be WIDTHxHEIGHT, two positive whole numbers of pixels such as 1080x1920 (got \"{}\")", text);
    constexpr int most = core::maxPictureSide;
    if (*w < minSide || *h < minSide || *w > most || *h > most)
        return fmt::format("--size: each side must be from {} to {} pixels (got {}x{})", minSide, most, *w, *h);
    // Both sides are already within an int's range here, so their long long product cannot
    // overflow.
    if (*w * *h > core::maxPicturePixels)
        return fmt::format("--size: at most {} pixels in all, as many as 4096x4096 (got {}x{}, {} pixels)",
                           core::maxPicturePixels, *w, *h, *w * *h);
    width = static_cast<int>(*w);
    height = static_cast<int>(*h);
    return {};
}

CommandLine parseCommandLine(int argc, const char* const* argv) {
    CommandLine result;
    // CLI11 keeps references to the variables bound below and fills them during parse, so they
    // must stay alive until then.
    Options& o = result.options;
    CLI::App cli{"Pillarleap: hold to charge a jump, release to leap from column to column."};
    bool version = false;
    // Text still empty after parsing skips its check and leaves the default in Options.
    std::string seconds, seed, frames, size, skill;
    cli.add_flag("--version", version, "Print the version and exit");
    cli.add_flag("--headless", o.headless,
                 "Run without a window or sound card, at a fixed frame time, with a store in memory unless --prefs "
                 "names one");
    auto* autoplay = cli.add_flag("--autoplay", o.autoplay, "Let the bot play the play scene");
    auto* skillOption = cli.add_option("--bot-skill", skill,
                                       "The bot's skill, 0 to 1 (default 1: no human error; lower: a person's late "
                                       "reactions, misjudged jumps and missed columns)")
                            ->type_name("FLOAT");
    auto* secondsOption = cli.add_option("--seconds", seconds,
                                         fmt::format("Simulated seconds to run headless, above 0, at most {}", maxSeconds))
                              ->type_name("FLOAT");
    auto* seedOption = cli.add_option("--seed", seed, "Seed of the shared random generator (and of the bot's own), 0 to 4294967295")
                           ->type_name("UINT");
    auto* scene = cli.add_option("--scene", o.scene, "Scene to start in (default: the first of the scene list)");
    auto* prefs = cli.add_option("--prefs", o.prefs,
                                 "Preference file (default: in the user's data directory for a window, in memory "
                                 "headless)");
    cli.add_option("--data", o.data, "The game's data: a folder, or a .zip archive of one (tools/package.sh --zip)");
    cli.add_option("--screenshot", o.screenshot, "Render offscreen after --frames frames and write this PNG");
    auto* framesOption = cli.add_option("--frames", frames,
                                        fmt::format("Frames to run before the screenshot or before stopping (a window "
                                                    "closes after them), 1 to {}",
                                                    maxFrames))
                             ->type_name("INT");
    auto* fullscreen = cli.add_flag("--fullscreen", o.fullscreen, "Start in fullscreen");
    auto* sizeOption = cli.add_option("--size", size,
                                      fmt::format("Window or screenshot size, WIDTHxHEIGHT, each side {} to {} pixels",
                                                  minSide, core::maxPictureSide))
                           ->type_name("WxH");
    auto* record = cli.add_option("--record", o.record,
                                  "Write every input of the run to this file, to be played again with --replay");
    auto* replay = cli.add_option("--replay", o.replay,
                                  "Play a recorded run again (headless or in a window) and print its summary");
    cli.add_option("--draw-list", o.drawList,
                   "Write every frame's drawing calls and the pictures they draw into this folder (for drawing "
                   "the same frames with another program); needs --frames")
        ->type_name("DIR");
    // A recording brings its own seed, scene, size and stored values, so options that would
    // compete with it are refused during parsing. --headless, --data and --screenshot are not in
    // the list and may go with --replay.
    for (CLI::Option* other : {autoplay, skillOption, secondsOption, seedOption, scene, prefs, framesOption, fullscreen,
                               sizeOption, record})
        replay->excludes(other);
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 reports --help by throwing too, with exit code 0. Its other codes are replaced by
        // the single usage status, 2.
        if (e.get_exit_code() != 0) {
            result.exitStatus = usageError(e.what());
            return result;
        }
        result.exitStatus = cli.exit(e);  // --help, on standard output
        return result;
    }
    // Handled after parsing but before the value checks: "--version --frames 0" prints the
    // version, while an unknown option beside --version is still an error.
    if (version) {
        std::printf("pillarleap %s\n", PL_VERSION);
        result.exitStatus = 0;
        return result;
    }

    std::string error;
    int width = 0, height = 0;
    // Each check runs only while error is empty, so one message is reported, for the first bad
    // value in this order.
    if (!seconds.empty() && error.empty()) error = checkSeconds(seconds, o.seconds);
    if (!frames.empty() && error.empty()) error = checkFrames(frames, o.frames);
    if (!seed.empty() && error.empty()) error = checkSeed(seed, o.seed);
    if (!skill.empty() && error.empty()) error = checkSkill(skill, o.botSkill);
    // The assignment inside the condition keeps checkSize's message for the report below. Plain
    // ints receive the sides because the options are optional and should be set only by a good
    // size.
    if (!size.empty() && error.empty() && (error = checkSize(size, width, height)).empty()) {
        o.width = width;
        o.height = height;
    }
    // Needs the converted frame count, so it follows the checks above. A count of 0 means --frames
    // was not given.
    if (error.empty() && !o.drawList.empty() && (o.frames <= 0 || o.frames > static_cast<int>(core::DrawList::maxFrames)))
        error = fmt::format("--draw-list keeps every frame's calls: give --frames, at most {}", core::DrawList::maxFrames);
    // Tests whether a skill was given, not its value, so a skill of 0 also needs --autoplay.
    if (error.empty() && o.botSkill && !o.autoplay)
        error = "--bot-skill is the autoplay bot's skill: give --autoplay too";
    // With no error exitStatus stays empty, which tells main to go on.
    if (!error.empty()) result.exitStatus = usageError(error);
    return result;
}

}  // namespace app
