#include "game/game_session.h"

#include "game/window_events.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include <SDL.h>
#include <fmt/format.h>

#include "ads/ad_components.h"
#include "ads/ad_empty.h"
#include "autoplay/run_recording.h"
#include "autoplay/run_statistics.h"
#include "core/debug/debug_overlay.h"
#include "core/modules/standard_modules.h"
#include "core/render/render_system.h"
#include "core/kernel/scene_manager.h"
#include "core/util/quoted.h"
#include "menus/menu_components.h"
#include "objects/object_components.h"
#include "play/play_components.h"

namespace Pillarleap {

namespace {

// The loopback device of a headless run: its mix stays in memory, so
// OpenAL's first call is kept from probing the system's sound servers for
// outputs this run never opens (each probe connects to its server). A
// backend list the user set is left as it is.
std::unique_ptr<core::AudioDevice> openHeadlessAudio(core::Log& log) {
    constexpr const char* backends = "ALSOFT_DRIVERS";
    const bool chosen = std::getenv(backends) != nullptr;
    if (!chosen) setenv(backends, "null", 1);
    auto device = core::AudioDevice::openLoopback(log);
    // OpenAL has read its configuration by now; nothing else should inherit the list.
    if (!chosen) unsetenv(backends);
    return device;
}

std::unique_ptr<core::AudioDevice> openSound(Sound sound, core::Log& log) {
    switch (sound) {
        case Sound::Silent: return core::AudioDevice::openNull(log);
        case Sound::Loopback: return openHeadlessAudio(log);
        case Sound::System: return nullptr;  // the audio module opens the system's default
    }
    return nullptr;
}

void registerComponents(core::ComponentTypes& types, ComponentFamily families) {
    if (has(families, ComponentFamily::Play)) registerPlayComponents(types);
    if (has(families, ComponentFamily::Objects)) registerObjectComponents(types);
    if (has(families, ComponentFamily::Menus)) registerMenuComponents(types);
    if (has(families, ComponentFamily::Ads)) registerAdComponents(types);
}

// The scene the bot plays when none is named: the first listed scene whose
// name says it is the play scene, else the second of the list.
std::string autoplayScene(core::Engine& engine) {
    const auto& scenes = engine.scenes().project().scenes;
    for (const auto& s : scenes)
        if (s.name == "Game") return s.name;
    return scenes.size() > 1 ? scenes[1].name : scenes.front().name;
}

}  // namespace

std::string whyNoWindow() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return SDL_GetError();
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string name = driver ? driver : "";
    if (name == "offscreen" || name == "dummy") {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return fmt::format("SDL's {} video driver shows nothing", name);
    }
    return {};
}

GameSession::GameSession(AppIdentity identity) : identity_(std::move(identity)) {
    // The ad manager in charge is the run's: a session starts with none.
    AdEmpty::resetInstanceForTests();
}

GameSession::~GameSession() {
    players_ = {};
    events_.reset();
    engine_.reset();
    AdEmpty::resetInstanceForTests();
}

GameSession::Built GameSession::build(SessionOptions o) {
    Built out;
    auto fail = [&out](int status, std::string error, bool usage = false) {
        out.session.reset();
        out.status = status;
        out.error = std::move(error);
        out.usage = usage;
        return std::move(out);
    };
    std::unique_ptr<GameSession> s(new GameSession(o.identity));
    s->onReplayMismatch = [source = o.replaySource](const core::RecordedInput& in) {
        std::fprintf(stderr,
                     "pillarleap: %s: frame %llu: no button at %s to click: the run has gone another way "
                     "than the recorded one\n",
                     source.c_str(), static_cast<unsigned long long>(in.frame), core::quoted(in.name).c_str());
    };
    out.session = std::move(s);
    GameSession& session = *out.session;

    // A replay is checked in two steps: its own form first (it gives the
    // seed and the stored values the engine starts from), then against the
    // engine's project and data.
    std::optional<core::InputRecording> replayed;
    if (o.replayText) {
        std::string error;
        if (!(replayed = core::InputRecording::parse(*o.replayText, session.identity_.recordingTag, o.replaySource, error))) return fail(2, error);
        o.seed = replayed->seed;
        o.scene = replayed->scene;
        o.width = replayed->width;
        o.height = replayed->height;
        o.prefs = recordedStore(*replayed);
    }

    core::EngineConfig config;
    config.dataRoot = o.dataRoot;
    config.seed = o.seed;
    config.fixedFrameTime = o.fixedFrameTime;
    config.render = o.renderEveryStep;
    config.logToStderr = o.logToStderr;
    config.prefs = std::move(o.prefs);
    config.host = std::move(o.host);
    config.platform = o.platform;
    config.urlOpener = std::move(o.urlOpener);
    config.hostOperations = session.identity_.hostOperations;
    config.appFolderName = session.identity_.storeFolder;
    session.engine_ = std::make_unique<core::Engine>(std::move(config));
    core::Engine& engine = *session.engine_;

    if (o.loadProject) session.projectErrors_ = engine.scenes().loadProject();
    for (const auto& e : session.projectErrors_) engine.log().error(e);
    const auto& scenes = engine.scenes().project().scenes;
    if (o.scene && scenes.empty())
        return fail(1, fmt::format("no scenes to play in {}", engine.files().describe("project.json")));
    if (replayed) {
        std::string error;
        if (!(replayed = checkRecording(*o.replayText, session.identity_.recordingTag, o.replaySource, engine, error))) return fail(2, error);
    }
    if (o.scene && !o.scene->empty() && !replayed) {
        std::string names;
        bool listed = false;
        for (const auto& sc : scenes) {
            listed = listed || sc.name == *o.scene;
            names += (names.empty() ? "" : ", ") + sc.name;
        }
        if (!listed) return fail(2, fmt::format("--scene: no scene \"{}\" in the scene list ({})", *o.scene, names), true);
    }

    // Usage errors come first: this is the first failure of the run itself.
    const bool window = !o.device && o.output == Output::Window;
    if (window) {
        const std::string reason = whyNoWindow();
        if (!reason.empty())
            return fail(1, fmt::format("no display to open a window on ({}); add --headless to run without one.", reason));
    }
    int width = o.width > 0 ? o.width : engine.scenes().project().window.width;
    int height = o.height > 0 ? o.height : engine.scenes().project().window.height;
    core::StandardModules modules;
    modules.offscreenWidth = width;
    modules.offscreenHeight = height;
    modules.renderDevice = std::move(o.device);
    session.windowed_ = window;
    if (window) {
        // A recorded or replayed window keeps the size it opened with: the
        // UI lays out by it, and a replay lays out as the recording did.
        const std::string& title = engine.scenes().project().window.title;
        modules.renderDevice = core::RenderDevice::createWindow(title.empty() ? session.identity_.name : title, width, height,
                                                                o.fullscreen, o.resizable && !o.record && !replayed,
                                                                engine.log());
        if (!modules.renderDevice)
            return fail(1, fmt::format("no window could be opened ({}); add --headless to run without one.", SDL_GetError()));
    }
    if (modules.renderDevice) {
        // The output a recording keeps is the device's, in pixels (a
        // high-density screen has more than the size asked for).
        const auto output = modules.renderDevice->outputSize();
        width = output.width;
        height = output.height;
    }
    session.outputWidth_ = width;
    session.outputHeight_ = height;
    modules.audioDevice = openSound(o.sound, engine.log());
    core::installStandardModules(engine, std::move(modules));
    if (o.recordDrawList) engine.system<core::RenderSystem>()->device().recordDrawList();
    if (o.debugOverlay) core::installDebugOverlay(engine);
    registerComponents(engine.types(), o.components);

    Players& players = session.players_;
    // The window's events are wired last, onto the game as it starts.
    auto wireEvents = [&] {
        if (!o.windowEvents) return;
        session.events_ = std::make_unique<WindowEvents>(engine, o.gamepads && !replayed);
        session.events_->setRecorder(players.recorder.get());
    };
    if (!o.scene) {
        wireEvents();
        return out;
    }

    const std::string first = !o.scene->empty() ? *o.scene : o.bot ? autoplayScene(engine) : scenes.front().name;
    // The stored values a run starts from are taken before its first scene
    // loads, since loading may write some (a sound switch stores its state).
    if (o.record) players.recording = startRecording(engine, session.identity_.recordingTag, o.seed, first, width, height);
    if (!engine.scenes().loadNow(first))
        return fail(1, fmt::format("scene \"{}\" could not be loaded (see the errors above)", first));
    // Counted from the first frame: what the summary line reports.
    if (o.statistics || o.bot || o.record || replayed) RunStatistics::watch(engine);
    if (o.bot) players.bot = std::make_unique<AutoplayBot>(engine, *o.bot);
    if (o.record) {
        players.recorder = std::make_unique<core::InputRecorder>(engine.input(), engine.time());
        if (players.bot) players.bot->setRecorder(players.recorder.get());
    }
    if (replayed) {
        players.recording = std::move(*replayed);
        players.replayer = std::make_unique<core::InputReplayer>(
            players.recording, engine.input(), engine.time(),
            [&session, reported = false](const core::RecordedInput& in) mutable {
                if (applyRecorded(session.engine(), in) || reported) return;
                reported = true;
                if (session.onReplayMismatch) session.onReplayMismatch(in);
            });
    }
    wireEvents();
    return out;
}

AutoplayBot& GameSession::startBot(BotSettings settings) {
    players_.bot = std::make_unique<AutoplayBot>(*engine_, settings);
    if (players_.recorder) players_.bot->setRecorder(players_.recorder.get());
    return *players_.bot;
}

bool GameSession::saveRecording(const std::string& path, std::uint64_t frames, std::string& error) {
    if (!players_.recorder) return true;
    finishRecording(players_.recording, *players_.recorder, frames);
    return writeTextFile(path, players_.recording.text(), error);
}

std::string GameSession::summary(std::uint64_t frames, double wallSeconds) {
    auto& stats = RunStatistics::watch(*engine_);
    return stats.json(frames, engine_->time().timeSinceStart(), wallSeconds);
}

}  // namespace Pillarleap
