// pillarleap: the game's executable. Parses the command line, finds the
// game's data, builds the engine with the backends the mode asks for and
// runs the frame loop.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <cstdlib>
#include <string>

#include <CLI/CLI.hpp>
#include <SDL.h>
#include <fmt/format.h>

#include "core/audio/audio_device.h"
#include "core/data/data_files.h"
#include "core/engine/engine.h"
#include "core/debug/debug_overlay.h"
#include "core/engine/standard_modules.h"
#include "core/input/sdl_event_pump.h"
#include "core/prefs/sqlite_pref_store.h"
#include "core/render/render_device.h"
#include "core/render/render_system.h"
#include "core/ui/ui_system.h"
#include "autoplay/autoplay_bot.h"
#include "play/game_components.h"

namespace {

struct Options {
    bool headless = false;
    bool autoplay = false;
    double seconds = 0;
    std::uint32_t seed = 1;
    std::string scene;
    std::string prefs;
    std::string data;
    std::string screenshot;
    int frames = 0;
    bool fullscreen = false;
    std::string size;
};

// The game's data, a folder or a .zip archive of it: --data, then
// $PILLARLEAP_DATA, then next to an installed executable, then the source
// tree the binary was built from, then ./data. On Android SDL_GetBasePath
// has nothing to say and the data are the APK's assets (the empty root).
std::string findData(const Options& o) {
    auto usable = [](const std::string& root) {
        std::string error;
        auto files = core::DataFiles::open(root, error);
        return files && files->exists("project.json");
    };
    if (!o.data.empty()) return o.data;
    if (const char* env = std::getenv("PILLARLEAP_DATA"); env && usable(env)) return env;
#ifdef __ANDROID__
    return {};
#else
    if (char* base = SDL_GetBasePath()) {
        const std::string exe(base);
        SDL_free(base);
        for (const std::string& p : {exe + "../share/games/pillarleap/data", exe + "../share/pillarleap/data", exe + "data",
                                     exe + "data.zip"})
            if (usable(p)) return p;
    }
#ifdef PL_SOURCE_DATA
    if (usable(PL_SOURCE_DATA)) return PL_SOURCE_DATA;
#endif
    return "data";
#endif
}

bool parseSize(const std::string& text, int& width, int& height) {
    if (text.empty()) return true;
    int w = 0, h = 0;
    char x = 0;
    if (std::sscanf(text.c_str(), "%d%c%d", &w, &x, &h) != 3 || (x != 'x' && x != 'X') || w < 16 || h < 16 || w > 16384 ||
        h > 16384)
        return false;
    width = w;
    height = h;
    return true;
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

int runHeadless(core::Engine& engine, const Options& o) {
    const auto wallStart = std::chrono::steady_clock::now();
    const double seconds = o.seconds > 0 ? o.seconds : (o.autoplay ? 60.0 : 10.0);
    const int frames = o.frames > 0 ? o.frames : static_cast<int>(std::ceil(seconds / engine.fixedFrameTime()));
    std::unique_ptr<Pillarleap::AutoplayBot> bot;
    if (o.autoplay) bot = std::make_unique<Pillarleap::AutoplayBot>(engine);
    for (int i = 0; i < frames; ++i) {
        if (bot) bot->beforeFrame();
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
    if (bot)
        std::printf("%s\n", bot->json(static_cast<std::uint64_t>(frames), engine.time().timeSinceStart(), wall).c_str());
    else
        std::printf("%s\n", fmt::format(R"({{"scene": "{}", "frames": {}, "simulatedSeconds": {:.3f}, "wallSeconds": {:.3f}}})",
                                        engine.scenes().currentName(), frames, engine.time().timeSinceStart(), wall)
                                .c_str());
    std::fflush(stdout);
    return 0;
}

int runWindow(core::Engine& engine, bool autoplay) {
    std::unique_ptr<Pillarleap::AutoplayBot> bot;
    if (autoplay) bot = std::make_unique<Pillarleap::AutoplayBot>(engine);
    auto* render = engine.system<core::RenderSystem>();
    auto* ui = engine.system<core::UiSystem>();
    core::SdlEventPump pump(engine.input());
    auto layout = [&] {
        const auto size = render->device().outputSize();
        pump.setOutputSize(size.width, size.height);
        pump.setPixelScale(render->device().pixelScale());
        if (ui) ui->setOutputSize(size.width, size.height);
    };
    layout();
    pump.onResize = [&](int, int) { layout(); };
    pump.onFocusLost = [&] { engine.setApplicationFocus(false); };
    pump.onFocusGained = [&] { engine.setApplicationFocus(true); };
    pump.onPointer = [&](const core::PointerEvent& p) {
        if (!ui) return;
        switch (p.phase) {
            case core::PointerPhase::Down: ui->pointerDown(p.id, p.pixel); break;
            case core::PointerPhase::Move: ui->pointerMove(p.id, p.pixel); break;
            case core::PointerPhase::Up: ui->pointerUp(p.id, p.pixel); break;
        }
    };
    engine.setRendering(true);
    Uint64 last = SDL_GetPerformanceCounter();
    while (pump.pump()) {
        const Uint64 now = SDL_GetPerformanceCounter();
        const double dt = static_cast<double>(now - last) / static_cast<double>(SDL_GetPerformanceFrequency());
        last = now;
        if (bot) bot->beforeFrame();
        engine.frame(dt);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    CLI::App cli{"Pillarleap: hold to charge a jump, release to leap from column to column."};
    bool version = false;
    cli.add_flag("--version", version, "Print the version and exit");
    cli.add_flag("--headless", o.headless, "Run without a window or sound card, at a fixed frame time");
    cli.add_flag("--autoplay", o.autoplay, "Let the bot play the play scene");
    cli.add_option("--seconds", o.seconds, "Simulated seconds to run headless")->check(CLI::PositiveNumber);
    cli.add_option("--seed", o.seed, "Seed of the shared random generator");
    cli.add_option("--scene", o.scene, "Scene to start in (default: the first of the scene list)");
    cli.add_option("--prefs", o.prefs, "Preference file (default: in the user's data directory)");
    cli.add_option("--data", o.data, "The game's data: a folder, or a .zip archive of one (tools/package.sh --zip)");
    cli.add_option("--screenshot", o.screenshot, "Render offscreen after --frames frames and write this PNG");
    cli.add_option("--frames", o.frames, "Frames to run before the screenshot or before stopping")->check(CLI::PositiveNumber);
    cli.add_flag("--fullscreen", o.fullscreen, "Start in fullscreen");
    cli.add_option("--size", o.size, "Window or screenshot size, WIDTHxHEIGHT");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() != 0) {
            std::fprintf(stderr, "pillarleap: %s\nRun 'pillarleap --help' for the options.\n", e.what());
            return e.get_exit_code();
        }
        return cli.exit(e);
    }

    if (version) {
        std::printf("pillarleap %s\n", PL_VERSION);
        return 0;
    }

    core::EngineConfig config;
    config.dataRoot = findData(o);
    config.seed = o.seed;
    auto bootLog = std::make_unique<core::Log>();
    // A bot's run keeps its records to itself unless a store is named: it
    // must not overwrite a player's best scores and statistics.
    if (!o.autoplay || !o.prefs.empty())
        config.prefs = core::SqlitePrefStore::open(o.prefs.empty() ? core::defaultPrefPath() : o.prefs, *bootLog);
    core::Engine engine(std::move(config));

    for (const auto& e : engine.scenes().loadProject()) engine.log().error(e);
    if (engine.scenes().project().scenes.empty()) {
        std::fprintf(stderr, "pillarleap: no scenes to play in %s\n", engine.files().describe("project.json").c_str());
        return 1;
    }
    int width = engine.scenes().project().window.width, height = engine.scenes().project().window.height;
    if (!parseSize(o.size, width, height)) {
        std::fprintf(stderr, "pillarleap: --size wants WIDTHxHEIGHT, e.g. 1080x1920\n");
        return 2;
    }

    bool headless = o.headless || !o.screenshot.empty();
    core::StandardModules modules;
    modules.offscreenWidth = width;
    modules.offscreenHeight = height;
    if (headless) {
        // Headless runs hear the real mix in memory, never a sound card.
        modules.audioDevice = openHeadlessAudio(engine.log());
    } else {
        modules.renderDevice =
            core::RenderDevice::createWindow(engine.scenes().project().window.title, width, height, o.fullscreen, true, engine.log());
        if (!modules.renderDevice) {
            std::fprintf(stderr, "pillarleap: no window could be opened (%s); running the headless autoplay demo instead.\n",
                         SDL_GetError());
            headless = true;
            o.autoplay = true;
            modules.audioDevice = openHeadlessAudio(engine.log());
        }
    }
    core::installStandardModules(engine, std::move(modules));
    core::installDebugOverlay(engine);
    Pillarleap::registerGameComponents(engine.types());

    const std::string first = !o.scene.empty() ? o.scene
                              : o.autoplay  ? autoplayScene(engine)
                                            : engine.scenes().project().scenes.front().name;
    if (!engine.scenes().loadNow(first)) {
        std::fprintf(stderr, "pillarleap: scene \"%s\" could not be loaded (see the errors above)\n", first.c_str());
        return 1;
    }
    return headless ? runHeadless(engine, o) : runWindow(engine, o.autoplay);
}
