// GameSession: the whole game put together in one place. The executable,
// the end-to-end and reliability tests, the benchmarks and the fuzz targets
// all build the game through it, so what they run is what a player runs:
// the same engine set-up, modules, components, host allow-list, window-event
// wiring and players (bot, recorder, replayer).
//
// It is built from one SessionOptions. build() loads the project, checks the
// first scene and any replay against it, opens the output (a window or an
// offscreen picture) and the sound device, installs the modules and the
// game's components, then starts the players and loads the first scene.
// Each failure comes back as a status and one message, and nothing is run.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "autoplay/autoplay_bot.h"
#include "core/audio/audio_device.h"
#include "core/kernel/engine.h"
#include "core/input/input_recording.h"
#include "core/prefs/pref_store.h"
#include "core/render/render_device.h"
#include "game/app_identity.h"

namespace Pillarleap {

class WindowEvents;

// Which of the game's component families a session registers. The shipped
// game uses all of them; a test of one family's scene may name only it.
enum class ComponentFamily : unsigned {
    Play = 1u << 0,
    Objects = 1u << 1,
    Menus = 1u << 2,
    Ads = 1u << 3,
    All = Play | Objects | Menus | Ads,
};
constexpr ComponentFamily operator|(ComponentFamily a, ComponentFamily b) {
    return static_cast<ComponentFamily>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool has(ComponentFamily set, ComponentFamily one) {
    return (static_cast<unsigned>(set) & static_cast<unsigned>(one)) != 0;
}

// Where the picture goes.
enum class Output {
    Offscreen,  // a picture in memory, of `width` × `height`
    Window,     // a window on the display, titled after the project
};

// What the sound is mixed into.
enum class Sound {
    Silent,    // no mixing at all (tests)
    Loopback,  // the real mix, kept in memory (a headless run)
    System,    // the system's default output (a window)
};

struct SessionOptions {
    // The engine.
    std::string dataRoot = "data";
    std::uint32_t seed = 1;
    double fixedFrameTime = 1.0 / 60.0;
    bool renderEveryStep = false;  // run the render systems on step() too
    bool logToStderr = true;
    std::unique_ptr<core::PrefStore> prefs;  // in memory when null
    std::unique_ptr<core::HostBridge> host;  // no host when null
    core::Platform platform = core::buildPlatform();
    core::Device::Opener urlOpener;          // the system's when empty
    // Without the project (a test that loads its scenes from JSON text) no
    // scene can be loaded first.
    bool loadProject = true;
    AppIdentity identity = AppIdentity::game();

    // The output and the modules.
    Output output = Output::Offscreen;
    std::unique_ptr<core::RenderDevice> device;  // a device made beforehand; takes the place of `output`
    int width = 0, height = 0;                   // 0: the project's window size
    bool fullscreen = false;
    bool resizable = true;
    Sound sound = Sound::Silent;
    bool debugOverlay = false;
    bool recordDrawList = false;  // the device notes its drawing calls (RunLimits::drawList writes them)
    ComponentFamily components = ComponentFamily::All;

    // The window's events (keys, pointers, focus, size) into the engine and the UI.
    bool windowEvents = false;
    bool gamepads = false;

    // The scene loaded first: the one named, or when empty the project's
    // first (the play scene for the bot). Without one the project is loaded
    // but no scene: the caller loads its own.
    std::optional<std::string> scene;
    // Counts the run for the summary line from the first frame.
    bool statistics = false;

    // The players.
    std::optional<BotSettings> bot;
    bool record = false;
    // A recording to play back: its text and where it came from (for messages).
    // It gives the seed, the first scene, the output size and the stored
    // values the run starts from; those options are overridden.
    std::optional<std::string> replayText;
    std::string replaySource;
};

// What a run plays with besides the engine: the bot, a recorder, a replayer.
struct Players {
    std::unique_ptr<AutoplayBot> bot;
    std::unique_ptr<core::InputRecorder> recorder;
    std::unique_ptr<core::InputReplayer> replayer;
    core::InputRecording recording;  // being made or being played

    void beforeFrame() {
        if (replayer) replayer->beforeFrame();
        if (bot) bot->beforeFrame();
    }
};

// How long a run lasts and what it leaves behind.
struct RunLimits {
    double seconds = 0;      // a headless run's game time; 0: 60 s for the bot, else 10 s
    int frames = 0;          // 0: no frame limit (a window runs until closed)
    std::string screenshot;  // a headless run's last picture, as PNG
    std::string record;      // where the recording goes, when one is made
    std::string drawList;    // where every frame's drawing calls go (with SessionOptions::recordDrawList)
    // Who drives a window's frames: a loop until the window closes when
    // empty; a web page hands them to its animation frames (and never returns).
    std::function<void(const std::function<bool()>& frame)> driveFrames;
};

// Why a window cannot be shown, or empty when it can (SDL's offscreen and
// dummy video drivers show nothing). Leaves the video subsystem running for
// the window about to be made.
std::string whyNoWindow();

class GameSession {
public:
    // A session, or why none could be built: `status` 2 for a replay or a
    // scene name that does not fit the data (a usage error), 1 otherwise.
    struct Built {
        std::unique_ptr<GameSession> session;
        int status = 0;
        std::string error;
        bool usage = false;  // a usage error: the option given does not fit the data
    };
    static Built build(SessionOptions options);

    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    core::Engine& engine() { return *engine_; }
    core::Engine* operator->() { return engine_.get(); }
    const AppIdentity& identity() const { return identity_; }
    // The problems project.json had (also in the engine's log).
    const std::vector<std::string>& projectErrors() const { return projectErrors_; }

    // The window-event wiring; null when the options asked for none.
    WindowEvents* windowEvents() { return events_.get(); }
    Players& players() { return players_; }
    // The output size a recording keeps (the window's, in pixels).
    int outputWidth() const { return outputWidth_; }
    int outputHeight() const { return outputHeight_; }

    // Starts the bot on a session built without one (tests hand the game to it mid-run).
    AutoplayBot& startBot(BotSettings settings = {});
    void stopBot() { players_.bot.reset(); }

    // Runs the frame loop: in the window when the session has one, else
    // headless. Returns the process's exit status; says what failed on stderr.
    int run(const RunLimits& limits);

    // One frame as the executable's loop runs it: the players, then a fixed step.
    void step() {
        players_.beforeFrame();
        engine_->step(1);
    }

    // Writes the recording made so far (after `frames` frames) to `path`;
    // false with `error` set when it cannot.
    bool saveRecording(const std::string& path, std::uint64_t frames, std::string& error);
    // The summary line of a bot's, recorded or replayed run.
    std::string summary(std::uint64_t frames, double wallSeconds);
    // Called the first time a replayed click finds no button (the run has
    // gone another way than the recorded one); says so on stderr by default.
    std::function<void(const core::RecordedInput&)> onReplayMismatch;

private:
    explicit GameSession(AppIdentity identity);
    int runHeadless(const RunLimits& limits);
    int runWindow(const RunLimits& limits);
    int finishRun(const RunLimits& limits, std::uint64_t frames, double wall, bool summary);

    AppIdentity identity_;
    std::vector<std::string> projectErrors_;
    std::unique_ptr<core::Engine> engine_;
    std::unique_ptr<WindowEvents> events_;
    Players players_;
    int outputWidth_ = 0, outputHeight_ = 0;
    bool windowed_ = false;  // the output is a window on the display
};

}  // namespace Pillarleap
