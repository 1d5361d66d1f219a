// The executable's command line, run as a player or a script runs it: the
// real program, its exit status and what it prints where. Every usage error
// exits 2 with one message naming the option, the value and its bounds in
// plain numbers; --help and --version exit 0 on standard output; a window
// with no display to show it on is a failure of the run (1), said in a line;
// a headless run leaves the player's store alone.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

// Each test starts the real program as a child process through runGame and judges it from outside,
// by the Result it gets back: the exit status and the text left on each output stream. The cases
// are tables of arguments, some with changes to the environment, and the expected messages are
// searched for as pieces of the error text. Those changes go to the child alone, so this process's
// own environment stays as it was. Tests that care about files point HOME, XDG_DATA_HOME or
// --prefs into a temporary folder, and two of them then list what appeared there.
extern char** environ;

namespace {

struct Result {
    int status = -1;
    std::string out, err;
};

// Read in binary so the text is compared byte for byte. A file that cannot be opened gives an
// empty string, not an error.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Runs the game with `args` in this process's environment, less the
// variables named in `unset`, plus `set` ("NAME=value").
Result runGame(const std::vector<std::string>& args, const std::vector<std::string>& set = {},
               const std::vector<std::string>& unset = {}) {
    testing_support::TempDir dir("pillarleap-cli");
    // The child writes to files rather than pipes: a full pipe would block it while this process
    // sits in waitpid, and neither would go on.
    const std::string out = dir.file("out"), err = dir.file("err");
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        // An entry without '=' is taken whole as its name, since substr with npos runs to the end.
        const std::string name = entry.substr(0, entry.find('='));
        bool dropped = false;
        for (const std::string& u : unset) dropped = dropped || u == name;
        // A variable about to be set loses its inherited entry, so the child never sees two. With
        // HOME=/a inherited and HOME=/b in `set`, only HOME=/b is passed on.
        for (const std::string& s : set) dropped = dropped || s.substr(0, s.find('=')) == name;
        if (!dropped) env.push_back(entry);
    }
    // Added after the filter, so a name given in both `unset` and `set` ends up set.
    env.insert(env.end(), set.begin(), set.end());
    // No comma stands between the two macros, so a launcher must bring its own; without it the two
    // literals would join into one argument.
    std::vector<std::string> argv{PL_GAME_LAUNCHER PL_GAME_EXE, "--data", PL_SOURCE_DATA};
    argv.insert(argv.end(), args.begin(), args.end());
    // These pointers lead into the strings of argv and env. Neither vector may grow or change from
    // here until the spawn, or the pointers would dangle. Both lists end in a null pointer, which
    // is how the child's side finds their end.
    std::vector<char*> argp, envp;
    for (std::string& a : argv) argp.push_back(a.data());
    for (std::string& e : env) envp.push_back(e.data());
    argp.push_back(nullptr);
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input is at its end from the start, so a child that reads it cannot wait for
    // someone to type.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    Result r;
    // By PATH: an emulator in front of the executable is named without one.
    const int spawned = posix_spawnp(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself, hence strerror(spawned) and not errno. The
    // status stays -1, which no test expects, and err carries the reason into the failure message.
    if (spawned != 0) {
        r.err = std::string("cannot start ") + PL_GAME_EXE + ": " + std::strerror(spawned);
        return r;
    }
    int status = 0;
    // Waits with no time limit, so a test whose run might not end by itself has to bound it
    // through the arguments, for example with --frames.
    waitpid(pid, &status, 0);
    // A child killed by a signal gets 128 plus its number, as in a shell: signal 11 gives 139. A
    // crash can't be taken for the expected 0, 1 or 2.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = readAll(out);
    r.err = readAll(err);
    return r;
}

// Labels a run in failure traces, as in "--seed -1". Nothing is quoted, so an argument holding a
// space looks like two.
std::string joined(const std::vector<std::string>& args) {
    std::string s;
    for (const std::string& a : args) s += (s.empty() ? "" : " ") + a;
    return s;
}

TEST(CommandLine, EveryUsageErrorExitsTwoWithOneReadableMessage) {
    // `message` need only occur somewhere in the error text, so a case may give the whole sentence
    // or just the part that tells it apart.
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // Many values sit just past a bound: 63 under 64, 3601 over 3600, 4294967296 over 4294967295.
    // 8192x8192 passes the limit on each side but has 67108864 pixels, over the 16777216 allowed
    // in all.
    const Case cases[] = {
        {{"--seconds", "-1"}, "--seconds must be a number above 0 and at most 1000000 (got -1)"},
        {{"--seconds", "0"}, "--seconds must be a number above 0 and at most 1000000 (got 0)"},
        {{"--seconds", "1e400"}, "(got 1e400)"},
        {{"--seconds", "nan"}, "(got nan)"},
        {{"--seconds", "2000000"}, "at most 1000000 (got 2000000)"},
        {{"--seconds"}, "--seconds"},
        {{"--frames", "0"}, "--frames must be a whole number from 1 to 1000000000 (got 0)"},
        {{"--frames", "1.5"}, "(got 1.5)"},
        {{"--frames", "99999999999"}, "(got 99999999999)"},
        {{"--seed", "-1"}, "--seed must be a whole number from 0 to 4294967295 (got -1)"},
        {{"--seed", "4294967296"}, "(got 4294967296)"},
        {{"--size", "1080x1920x3"}, "--size must be WIDTHxHEIGHT, two positive whole numbers of pixels such as 1080x1920 (got \"1080x1920x3\")"},
        {{"--size", "x100"}, "(got \"x100\")"},
        {{"--size", "100x"}, "(got \"100x\")"},
        {{"--size", "-5x5"}, "(got \"-5x5\")"},
        {{"--size", "1e3x100"}, "(got \"1e3x100\")"},
        {{"--size", "1080 x1920"}, "(got \"1080 x1920\")"},
        {{"--size", "99999x99999"}, "--size: each side must be from 64 to 8192 pixels (got 99999x99999)"},
        {{"--size", "63x1000"}, "from 64 to 8192 pixels (got 63x1000)"},
        {{"--size", "8192x8192"}, "--size: at most 16777216 pixels in all, as many as 4096x4096 (got 8192x8192, 67108864 pixels)"},
        {{"--bot-skill", "2", "--autoplay"}, "--bot-skill wants a number from 0 to 1"},
        {{"--bot-skill", "0.5"}, "--bot-skill is the autoplay bot's skill: give --autoplay too"},
        {{"--draw-list", "frames"}, "--draw-list keeps every frame's calls: give --frames, at most 3600"},
        {{"--draw-list", "frames", "--frames", "3601"}, "give --frames, at most 3600"},
        {{"--scene", "Nowhere"}, "--scene: no scene \"Nowhere\" in the scene list (MainMenu, Game, Characters, Statistics)"},
        {{"--bogus"}, "--bogus"},
        {{"stray"}, "stray"},
        {{"--replay", "run.txt", "--seed", "2"}, "--seed excludes --replay"},
        {{"--autoplay", "--seconds", "600", "--record", "/no-such-folder/run.txt"},
         "--record: /no-such-folder/run.txt: cannot be written in /no-such-folder (No such file or directory)"},
        {{"--autoplay", "--seconds", "600", "--record", "/"}, "--record: /: names a folder, not a file"},
        {{"--autoplay", "--seconds", "600", "--record", "/tmp"}, "--record: /tmp: is a folder, not a file"},
        {{"--autoplay", "--seconds", "600", "--record", "/dev/null"}, "--record: /dev/null: is not a regular file"},
    };
    // Ever a plain number: never a bound written out with hundreds of digits.
    const std::regex longNumber("[0-9]{20,}");
    // A refused option touches nothing: not even the store a window would open.
    testing_support::TempDir home("pillarleap-home");
    const std::vector<std::string> env = {"HOME=" + home.path().string(), "XDG_DATA_HOME=" + home.file("data")};
    for (const Case& c : cases) {
        // Every case runs both ways, since a refusal must not depend on whether a window was asked
        // for.
        for (const bool headless : {true, false}) {
            std::vector<std::string> args = c.args;
            // Put in front so that a case ending in an option without its value, such as
            // {"--seconds"}, still ends with it.
            if (headless) args.insert(args.begin(), "--headless");
            SCOPED_TRACE(joined(args));
            const Result r = runGame(args, env);
            EXPECT_EQ(r.status, 2) << r.err;
            EXPECT_NE(r.err.find(c.message), std::string::npos) << "expected \"" << c.message << "\" in:\n" << r.err;
            EXPECT_NE(r.err.find("Run 'pillarleap --help' for the options."), std::string::npos) << r.err;
            // Twenty digits or more in a row fail. The longest bound in the table, 4294967295, has
            // ten, while 1e400 written out would have 401.
            EXPECT_FALSE(std::regex_search(r.err, longNumber)) << r.err;
            EXPECT_EQ(r.out, "") << "a refused run printed a result";
            std::vector<std::string> made;
            // The folder is shared by all the cases and not emptied between them, so a file made
            // by one run is reported for the later ones too; the first failure names the culprit.
            for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path()))
                made.push_back(entry.path().string());
            // front() is reached only when the check fails, and then the list has an entry.
            EXPECT_TRUE(made.empty()) << "a refused run made " << made.front();
        }
    }
}

TEST(CommandLine, HelpAndVersionExitZeroOnStandardOutput) {
    const Result help = runGame({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    for (const char* part : {"Usage:", "--headless", "--size", "64 to 8192", "--prefs", "--frames"})
        EXPECT_NE(help.out.find(part), std::string::npos) << "no \"" << part << "\" in the help:\n" << help.out;

    const Result version = runGame({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.err, "");
    // regex_match must cover the whole output: "pillarleap 1.2.3" and one newline pass, a further
    // line or a suffix does not.
    EXPECT_TRUE(std::regex_match(version.out, std::regex("pillarleap [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << version.out;
}

TEST(CommandLine, TheSmallestAndLargestSizesAreAccepted) {
    // The bounds themselves are allowed. 8192x2048 and its turned twin have the longest side and
    // exactly 16777216 pixels, the most in all.
    for (const char* size : {"64x64", "8192x2048", "2048x8192"}) {
        const Result r = runGame({"--headless", "--frames", "1", "--size", size});
        EXPECT_EQ(r.status, 0) << size << ": " << r.err;
    }
}

// SDL with no display and no driver named picks its offscreen driver: a
// window nobody sees, in a run that would never end. --frames ends the run
// should the window ever open again, so a regression fails instead of hanging.
TEST(CommandLine, AWindowWithNoDisplayToShowItOnExitsOneWithOneLine) {
    struct Case {
        const char* name;
        std::vector<std::string> set, unset;
        const char* reason;
    };
    // All three go: either display variable could lead to a real screen, and a named driver would
    // take the choice away from SDL.
    const std::vector<std::string> displays = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    const Case cases[] = {
        {"the offscreen driver", {"SDL_VIDEODRIVER=offscreen"}, {}, "SDL's offscreen video driver shows nothing"},
        {"the dummy driver", {"SDL_VIDEODRIVER=dummy"}, {}, "SDL's dummy video driver shows nothing"},
        {"no display and no driver named", {}, displays, "no display to open a window on"},
    };
    testing_support::TempDir dir("pillarleap-no-display");
    for (const Case& c : cases) {
        for (const std::vector<std::string>& mode :
             {std::vector<std::string>{}, {"--fullscreen"}, {"--autoplay"}, {"--record", dir.file("run.txt")}}) {
            // These runs ask for a window and keep the caller's HOME, so --prefs keeps them off
            // the player's own store.
            std::vector<std::string> args{"--frames", "5", "--prefs", dir.file("prefs.sqlite3")};
            args.insert(args.end(), mode.begin(), mode.end());
            SCOPED_TRACE(std::string(c.name) + ": " + joined(args));
            const Result r = runGame(args, c.set, c.unset);
            EXPECT_EQ(r.status, 1) << r.err;
            const std::string line = "pillarleap: no display to open a window on";
            EXPECT_NE(r.err.find(line), std::string::npos) << r.err;
            EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("add --headless to run without one"), std::string::npos) << r.err;
            EXPECT_EQ(r.out, "");
        }
        // Headless runs need no display at all.
        const Result headless = runGame({"--headless", "--frames", "5"}, c.set, c.unset);
        // Run under the same environment as the refusals above, so the display is what made those
        // fail.
        EXPECT_EQ(headless.status, 0) << c.name << ": " << headless.err;
    }
}

TEST(CommandLine, AHeadlessRunLeavesThePlayersStoreAloneUnlessPrefsNamesOne) {
    testing_support::TempDir home("pillarleap-home");
    const std::vector<std::string> env = {"HOME=" + home.path().string(), "XDG_DATA_HOME=" + home.file("data")};
    // The last run gives --screenshot without --headless and is held to the same rule.
    const std::vector<std::vector<std::string>> runs = {
        {"--headless", "--scene", "MainMenu", "--frames", "40", "--screenshot", home.file("shot.png")},
        {"--headless", "--scene", "Game", "--frames", "120"},
        {"--headless", "--autoplay", "--seconds", "5"},
        {"--scene", "Statistics", "--frames", "20", "--screenshot", home.file("stats.png")},
    };
    for (const auto& args : runs) {
        SCOPED_TRACE(joined(args));
        const Result r = runGame(args, env);
        EXPECT_EQ(r.status, 0) << r.err;
    }
    std::vector<std::string> made;
    // The screenshots asked for land in this same folder, hence the exception for .png. Folders
    // are listed too, so even an empty data folder counts as a trace.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path()))
        if (entry.path().extension() != ".png") made.push_back(entry.path().string());
    EXPECT_TRUE(made.empty()) << "a headless run wrote " << made.front();

    // Made only after the listing above, so this store cannot show up in it.
    const std::string named = home.file("named.sqlite3");
    const Result r = runGame({"--headless", "--autoplay", "--seconds", "5", "--prefs", named}, env);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(named)) << "--prefs names the store a headless run keeps";
}

}  // namespace
