// The executable's command line: every option, read and checked before the
// engine is built, so that a mistyped option costs nothing and says what was
// wrong in one line.
//
// Exit statuses follow the usual convention: 0 after --help or --version
// (printed to standard output), 2 for every usage error (one message on
// standard error naming the option, the value given and the allowed range),
// 1 for a failure at run time (main's own).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace app {

struct Options {
    bool headless = false;
    bool autoplay = false;
    double seconds = 0;  // 0: the mode's default
    std::uint32_t seed = 1;
    std::string scene;
    std::string prefs;
    std::string data;
    std::string screenshot;
    int frames = 0;  // 0: no frame limit
    bool fullscreen = false;
    std::optional<int> width, height;  // --size, when given
    std::optional<double> botSkill;
    std::string record;
    std::string replay;
    std::string drawList;  // --draw-list: where every frame's drawing calls go
};

// The bounds the checks hold the values to; the help text and the messages
// quote them.
inline constexpr double maxSeconds = 1'000'000;
inline constexpr int maxFrames = 1'000'000'000;
inline constexpr int minSide = 64;

// Options, or the status to exit with at once: the help or the version has
// been printed (0), or a usage error reported (2).
struct CommandLine {
    Options options;
    std::optional<int> exitStatus;
};

CommandLine parseCommandLine(int argc, const char* const* argv);

// Prints a usage error in the executable's form and returns 2, its status.
int usageError(const std::string& message);

// WIDTHxHEIGHT, two whole numbers within minSide and the picture caps (the
// largest side and the most pixels a picture may have, so that a screenshot
// can always be read back). An empty result means it is good; otherwise the
// message says what is wrong with it.
std::string checkSize(const std::string& text, int& width, int& height);

}  // namespace app
