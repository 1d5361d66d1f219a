// pillarleap: the game's executable. Parses the command line, finds the
// game's data, builds the engine with the backends the mode asks for and
// runs the frame loop.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <SDL.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif
#include <fmt/format.h>

#include "browser_loop.h"
#include "command_line.h"
#include "core/audio/audio_device.h"
#include "core/data/data_files.h"
#include "core/engine/engine.h"
#include "core/debug/debug_overlay.h"
#include "core/modules/standard_modules.h"
#include "core/input/input_recording.h"
#include "core/host/web_host_bridge.h"
#include "core/input/sdl_event_pump.h"
#include "core/prefs/sqlite_pref_store.h"
#include "core/render/render_device.h"
#include "core/render/render_system.h"
#include "core/scene/project.h"
#include "core/scene/scene_manager.h"
#include "core/time/frame_pacer.h"
#include "core/ui/ui_system.h"
#include "core/util/quoted.h"
#include "autoplay/autoplay_bot.h"
#include "autoplay/run_recording.h"
#include "autoplay/run_statistics.h"
#include "play/game_components.h"

namespace {

using app::Options;

// The game's data, a folder or a .zip archive of it: --data, then
// $PILLARLEAP_DATA, then next to an installed executable, then the source
// tree the binary was built from, then ./data. On Android SDL_GetBasePath
// has nothing to say and the data are the APK's assets (the empty root).
// The data a run plays: --data as given, else the first usable of
// $PILLARLEAP_DATA, the places beside an installed executable and (a
// developer's build only) the source tree's. With none, nullopt, and a line
// on stderr saying where it looked.
std::optional<std::string> findData(const Options& o) {
    if (!o.data.empty()) return o.data;
    std::vector<std::string> places;
    if (const char* env = std::getenv("PILLARLEAP_DATA"); env && *env) places.emplace_back(env);
#ifdef __ANDROID__
    return std::string();  // the APK's assets
#else
    if (char* base = SDL_GetBasePath()) {
        const std::string exe(base);
        SDL_free(base);
        for (const std::string& p : {exe + "../share/games/pillarleap/data", exe + "../share/pillarleap/data", exe + "data",
                                     exe + "data.zip"})
            places.push_back(p);
    }
#ifdef PL_SOURCE_DATA
    places.emplace_back(PL_SOURCE_DATA);
#endif
    const core::DataSearch found = core::findDataRoot(places);
    if (found.root) return found.root;
    std::string looked;
    for (const std::string& p : found.looked) looked += (looked.empty() ? "" : ", ") + p;
    std::fprintf(stderr,
                 "pillarleap: no game data found (looked for project.json in %s); give --data FOLDER or ARCHIVE.zip\n",
                 looked.empty() ? "no place: the executable's folder is unknown" : looked.c_str());
    return std::nullopt;
#endif
}

// Why a window cannot be shown, or empty when it can. With no display SDL
// falls back to its offscreen driver: a window nobody sees, in a run that
// never ends. That driver and the dummy one count as no display. The video
// subsystem is left running for the window about to be made.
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

// The usage error of a --scene that the data's scene list does not name, read
// before anything is opened: a refused option creates no store and touches
// nothing. Empty when the scene is listed, or when the list cannot be read
// here (the engine reports that itself, with the file).
std::string unlistedScene(const std::string& dataRoot, const std::string& scene) {
    auto files = core::DataFiles::openOrExplain(dataRoot);
    core::DataRead file = files->read("project.json");
    core::Project project;
    std::vector<std::string> errors;
    if (!file || !core::parseProject(file.bytes, files->describe("project.json"), project, errors) ||
        project.scenes.empty())
        return {};
    std::string names;
    for (const auto& s : project.scenes) {
        if (s.name == scene) return {};
        names += (names.empty() ? "" : ", ") + s.name;
    }
    return fmt::format("--scene: no scene \"{}\" in the scene list ({})", scene, names);
}

// The scene the bot plays when --autoplay names none: the first listed scene
// whose name says it is the play scene, else the second of the list.
std::string autoplayScene(core::Engine& engine) {
    const auto& scenes = engine.scenes().project().scenes;
    for (const auto& s : scenes)
        if (s.name == "Game") return s.name;
    return scenes.size() > 1 ? scenes[1].name : scenes.front().name;
}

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

// What a run plays with besides the engine: the bot, a recorder, a replayer.
struct Players {
    std::unique_ptr<Pillarleap::AutoplayBot> bot;
    std::unique_ptr<core::InputRecorder> recorder;
    std::unique_ptr<core::InputReplayer> replayer;
    core::InputRecording recording;  // being made (--record) or played (--replay)

    void beforeFrame() {
        if (replayer) replayer->beforeFrame();
        if (bot) bot->beforeFrame();
    }
};

// Writes the recording after `frames` frames; false (said on stderr) when it cannot.
bool saveRecording(Players& players, const Options& o, std::uint64_t frames) {
    if (!players.recorder) return true;
    Pillarleap::finishRecording(players.recording, *players.recorder, frames);
    std::string error;
    if (!Pillarleap::writeTextFile(o.record, players.recording.text(), error)) {
        std::fprintf(stderr, "pillarleap: %s\n", error.c_str());
        return false;
    }
    return true;
}

void printSummary(core::Engine& engine, std::uint64_t frames, double wall) {
    auto& stats = Pillarleap::RunStatistics::watch(engine);
    std::printf("%s\n", stats.json(frames, engine.time().timeSinceStart(), wall).c_str());
    std::fflush(stdout);
}

int runHeadless(core::Engine& engine, const Options& o, Players& players) {
    const auto wallStart = std::chrono::steady_clock::now();
    const double seconds = o.seconds > 0 ? o.seconds : (o.autoplay ? 60.0 : 10.0);
    const std::uint64_t frames = players.replayer ? players.recording.frames
                                 : o.frames > 0   ? static_cast<std::uint64_t>(o.frames)
                                                  : static_cast<std::uint64_t>(std::ceil(seconds / engine.fixedFrameTime()));
    for (std::uint64_t i = 0; i < frames; ++i) {
        players.beforeFrame();
        engine.step(1);
    }
    if (!o.screenshot.empty()) {
        const std::string error = engine.system<core::RenderSystem>()->screenshot(o.screenshot);
        if (!error.empty()) {
            std::fprintf(stderr, "pillarleap: %s\n", error.c_str());
            return 1;
        }
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    if (!saveRecording(players, o, frames)) return 1;
    if (players.bot || players.replayer)
        printSummary(engine, frames, wall);
    else
        std::printf("%s\n", fmt::format(R"({{"scene": "{}", "frames": {}, "simulatedSeconds": {:.3f}, "wallSeconds": {:.3f}}})",
                                        engine.scenes().currentName(), frames, engine.time().timeSinceStart(), wall)
                                .c_str());
    std::fflush(stdout);
    return 0;
}

// A window. A plain run steps the engine by the real time each frame took.
// A recorded or replayed one steps exactly one fixed frame per frame shown,
// paced to the fixed frame time, so that the run is the one a headless
// replay of it plays: the same frames, each the same length. While a replay
// plays, the window's own keys, pointer and focus are not listened to.
// A plain run is held to the display's refresh rate (a vsync that does not
// wait, as on a virtual display or with the software renderer, would let it
// spin a core), and while paused or unfocused it draws a few frames a second,
// waiting on the window's events in between so that a key, an expose or the
// focus coming back is answered at once.
int runWindow(core::Engine& engine, const Options& o, Players& players) {
    const bool fixed = players.recorder || players.replayer;
    auto* render = engine.system<core::RenderSystem>();
    auto* ui = engine.system<core::UiSystem>();
    core::SdlEventPump pump(engine.input());
    if (!players.replayer && !pump.enableGamepads())
        engine.log().warning(std::string("Gamepads are not available (") + SDL_GetError() + "); keys, mouse and touch still play");
    // The UI lays out by the renderer's own output size, read again every
    // frame: a window can change size with no event said of it (fullscreen
    // where no window manager resized it).
    core::PixelSize laidOut;
    render->device().keepWindowShape();
    auto layout = [&] {
        laidOut = render->device().outputSize();
        pump.setOutputSize(laidOut.width, laidOut.height);
        pump.setPixelScale(render->device().pixelScale());
        if (ui) ui->setOutputSize(laidOut.width, laidOut.height);
    };
    layout();
    pump.onResize = [&](int, int) {
        render->device().keepWindowShape();
        layout();
    };
    auto focus = [&](bool focused) {
        if (players.recorder && focused != engine.applicationFocused()) players.recorder->focus(focused);
        engine.setApplicationFocus(focused);
    };
    pump.onFocusLost = [&] { focus(false); };
    pump.onFocusGained = [&] { focus(true); };
    pump.onPointer = [&](const core::PointerEvent& p) {
        if (!ui) return;
        using Kind = core::RecordedInput::Kind;
        const Kind kind = p.phase == core::PointerPhase::Down ? Kind::PointerDown
                          : p.phase == core::PointerPhase::Move ? Kind::PointerMove
                                                                : Kind::PointerUp;
        if (players.recorder) players.recorder->pointer(kind, p.id, p.pixel);
        switch (p.phase) {
            case core::PointerPhase::Down: ui->pointerDown(p.id, p.pixel); break;
            case core::PointerPhase::Move: ui->pointerMove(p.id, p.pixel); break;
            case core::PointerPhase::Up: ui->pointerUp(p.id, p.pixel); break;
        }
    };
    // A replay hears only the request to quit.
    auto pumpReplay = [&] {
        SDL_Event e;
        bool open = true;
        while (SDL_PollEvent(&e))
            if (e.type == SDL_QUIT) open = false;
        return open;
    };
    engine.setRendering(true);
    const auto wallStart = std::chrono::steady_clock::now();
    [[maybe_unused]] const auto frameTime = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(engine.fixedFrameTime()));
    [[maybe_unused]] auto due = wallStart;  // the web build paces by the page instead
    Uint64 last = SDL_GetPerformanceCounter();
    core::FramePacer pacer(render->device().refreshRate());
    std::uint64_t frames = 0;
    // One frame: false once the window is to close (or the player quit).
    auto frame = [&]() -> bool {
        if (!(players.replayer ? pumpReplay() : pump.pump()) || engine.quitRequested()) return false;
        if (players.replayer && players.replayer->finished()) return false;
        if (o.frames > 0 && frames >= static_cast<std::uint64_t>(o.frames)) return false;
        if (render->device().outputSize() != laidOut) layout();
        players.beforeFrame();
        if (fixed) {
            engine.step(1);
#ifndef __EMSCRIPTEN__
            // Paced to the fixed frame time; a frame that ran late is not caught up.
            due += frameTime;
            const auto now = std::chrono::steady_clock::now();
            if (due > now) std::this_thread::sleep_until(due);
            else due = now;
#endif
        } else {
            pacer.beginFrame(std::chrono::steady_clock::now());
            const Uint64 now = SDL_GetPerformanceCounter();
            const double dt = static_cast<double>(now - last) / static_cast<double>(SDL_GetPerformanceFrequency());
            last = now;
            engine.frame(dt);
#ifndef __EMSCRIPTEN__
            const bool idle = !engine.applicationFocused() || engine.time().timeScale() == 0;
            const core::FramePacer::Wait wait = pacer.next(idle);
            std::this_thread::sleep_until(wait.sleepUntil);
            const auto listen = wait.listenUntil - std::chrono::steady_clock::now();
            SDL_Event e;
            if (listen > listen.zero() &&
                SDL_WaitEventTimeout(&e, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(listen).count())))
                pump.handle(e);
#endif
        }
        ++frames;
        return true;
    };
#ifdef __EMSCRIPTEN__
    // The page's animation frames call it; this never returns, and what the
    // frame uses stays alive.
    app::runInBrowser(frame);
#else
    while (frame()) {
    }
#endif
    if (!fixed) return 0;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    if (!saveRecording(players, o, frames)) return 1;
    printSummary(engine, frames, wall);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    app::CommandLine commandLine = app::parseCommandLine(argc, argv);
    if (commandLine.exitStatus) return *commandLine.exitStatus;
    Options& o = commandLine.options;
    // A recording that cannot be written would be found out only after the
    // whole run was played: it is a usage error before anything is.
    if (!o.record.empty()) {
        const std::string why = Pillarleap::checkWritable(o.record);
        if (!why.empty()) return app::usageError("--record: " + why);
    }

    // A replay is checked in two steps: its own form first (it gives the
    // seed and the stored values the engine starts from), then against the
    // engine's project and data.
    std::string replayText;
    std::optional<core::InputRecording> replayed;
    if (!o.replay.empty()) {
        std::string error;
        if (!Pillarleap::readTextFile(o.replay, replayText, error) ||
            !(replayed = core::InputRecording::parse(replayText, o.replay, error))) {
            std::fprintf(stderr, "pillarleap: %s\n", error.c_str());
            return 2;
        }
        o.seed = replayed->seed;
        o.scene = replayed->scene;
        o.width = replayed->width;
        o.height = replayed->height;
    }

    const bool windowed = !o.headless && o.screenshot.empty();

    core::EngineConfig config;
    const std::optional<std::string> dataRoot = findData(o);
    if (!dataRoot) return 1;
    config.dataRoot = *dataRoot;
    config.seed = o.seed;
#ifdef __EMSCRIPTEN__
    // In a page, the host is the page's own (web/host.js); under Node there is none.
    config.host = std::make_unique<core::WebHostBridge>();
    // A phone's browser (a touch screen as its main pointer) plays as the
    // phone's app does: handheld captions and controls.
    if (EM_ASM_INT({ return typeof matchMedia === "function" && matchMedia("(pointer: coarse)").matches ? 1 : 0; }))
        config.platform = core::Platform::Android;
#endif
    // Refused before the store is opened: a usage error, or a window that
    // cannot be shown, leaves the player's data as it was.
    if (!o.scene.empty() && !replayed)
        if (const std::string error = unlistedScene(config.dataRoot, o.scene); !error.empty())
            return app::usageError(error);
    if (windowed) {
        const std::string reason = whyNoWindow();
        if (!reason.empty()) {
            std::fprintf(stderr, "pillarleap: no display to open a window on (%s); add --headless to run without one.\n",
                         reason.c_str());
            return 1;
        }
    }
    auto bootLog = std::make_unique<core::Log>();
    if (replayed) config.prefs = Pillarleap::recordedStore(*replayed);
    // A headless or a bot's run keeps its records to itself unless a store
    // is named: it must not overwrite a player's best scores and statistics.
    else if (!o.prefs.empty() || (windowed && !o.autoplay))
        config.prefs = o.prefs.empty() ? core::SqlitePrefStore::openDefault(*bootLog)
                                       : core::SqlitePrefStore::open(o.prefs, *bootLog);
    core::Engine engine(std::move(config));
    app::answerPage(engine);

    for (const auto& e : engine.scenes().loadProject()) engine.log().error(e);
    if (engine.scenes().project().scenes.empty()) {
        std::fprintf(stderr, "pillarleap: no scenes to play in %s\n", engine.files().describe("project.json").c_str());
        return 1;
    }
    if (replayed) {
        std::string error;
        if (!(replayed = Pillarleap::checkRecording(replayText, o.replay, engine, error))) {
            std::fprintf(stderr, "pillarleap: %s\n", error.c_str());
            return 2;
        }
    }
    if (!o.scene.empty() && !replayed) {
        std::string names;
        bool listed = false;
        for (const auto& s : engine.scenes().project().scenes) {
            listed = listed || s.name == o.scene;
            names += (names.empty() ? "" : ", ") + s.name;
        }
        if (!listed) return app::usageError(fmt::format("--scene: no scene \"{}\" in the scene list ({})", o.scene, names));
    }
    int width = o.width.value_or(engine.scenes().project().window.width);
    int height = o.height.value_or(engine.scenes().project().window.height);

    const bool headless = !windowed;
    const bool fixedWindow = !o.record.empty() || replayed;
    core::StandardModules modules;
    modules.offscreenWidth = width;
    modules.offscreenHeight = height;
    if (headless) {
        // Headless runs hear the real mix in memory, never a sound card.
        modules.audioDevice = openHeadlessAudio(engine.log());
    } else {
        // A recorded or replayed window keeps the size it opened with: the
        // UI lays out by it, and a replay lays out as the recording did.
        modules.renderDevice = core::RenderDevice::createWindow(engine.scenes().project().window.title, width, height,
                                                                o.fullscreen, !fixedWindow, engine.log());
        if (!modules.renderDevice) {
            std::fprintf(stderr, "pillarleap: no window could be opened (%s); add --headless to run without one.\n",
                         SDL_GetError());
            return 1;
        }
    }
    if (!headless) {
        // The output a recording keeps is the window's, in pixels (a
        // high-density screen has more than the size asked for).
        const auto output = modules.renderDevice->outputSize();
        width = output.width;
        height = output.height;
    }
    core::installStandardModules(engine, std::move(modules));
    core::installDebugOverlay(engine);
    Pillarleap::registerGameComponents(engine.types());

    const std::string first = !o.scene.empty() ? o.scene
                              : o.autoplay  ? autoplayScene(engine)
                                            : engine.scenes().project().scenes.front().name;
    Players players;
    // The stored values a run starts from are taken before its first scene
    // loads, since loading may write some (a sound switch stores its state).
    if (!o.record.empty()) players.recording = Pillarleap::startRecording(engine, o.seed, first, width, height);
    if (!engine.scenes().loadNow(first)) {
        std::fprintf(stderr, "pillarleap: scene \"%s\" could not be loaded (see the errors above)\n", first.c_str());
        return 1;
    }
    // Counted from the first frame: what the summary line reports.
    if (o.autoplay || !o.record.empty() || replayed) Pillarleap::RunStatistics::watch(engine);
    if (o.autoplay) players.bot = std::make_unique<Pillarleap::AutoplayBot>(engine, Pillarleap::BotSettings{o.botSkill.value_or(1.0), o.seed});
    if (!o.record.empty()) {
        players.recorder = std::make_unique<core::InputRecorder>(engine.input(), engine.time());
        if (players.bot) players.bot->setRecorder(players.recorder.get());
    }
    if (replayed) {
        players.recording = std::move(*replayed);
        players.replayer = std::make_unique<core::InputReplayer>(
            players.recording, engine.input(), engine.time(), [&engine, &o, reported = false](const core::RecordedInput& in) mutable {
                if (Pillarleap::applyRecorded(engine, in) || reported) return;
                reported = true;
                std::fprintf(stderr,
                             "pillarleap: %s: frame %llu: no button at %s to click: the run has gone another way "
                             "than the recorded one\n",
                             o.replay.c_str(), static_cast<unsigned long long>(in.frame), core::quoted(in.name).c_str());
            });
    }
    return headless ? runHeadless(engine, o, players) : runWindow(engine, o, players);
}
