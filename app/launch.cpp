#include "launch.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <SDL.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif
#include <fmt/format.h>

#include "autoplay/run_recording.h"
#include "browser_loop.h"
#include "core/data/data_files.h"
#include "core/host/web_host_bridge.h"
#include "core/input/input_recording.h"
#include "core/log/log.h"
#include "core/prefs/sqlite_pref_store.h"
#include "core/kernel/project.h"

namespace app {

namespace {

// The game's data, a folder or a .zip archive of it: --data as given, else
// the first usable of $PILLARLEAP_DATA, the places beside an installed
// executable and (a developer's build only) the source tree's. On Android
// SDL_GetBasePath has nothing to say and the data are the APK's assets (the
// empty root). With none, nullopt, and a line on stderr saying where it looked.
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

// The usage error of a --scene that the data's scene list does not name, read
// before anything is opened: a refused option creates no store and touches
// nothing. Empty when the scene is listed, or when the list cannot be read
// here (the session reports that itself, with the file).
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

}  // namespace

Launch launchFor(const Options& o) {
    Launch launch;
    auto stop = [&launch](int status) {
        launch.exitStatus = status;
        return std::move(launch);
    };
    // A recording that cannot be written would be found out only after the
    // whole run was played: it is a usage error before anything is.
    if (!o.record.empty()) {
        const std::string why = Pillarleap::checkWritable(o.record);
        if (!why.empty()) return stop(app::usageError("--record: " + why));
    }
    Pillarleap::SessionOptions& s = launch.session;
    // A replay's own form is checked first (the session checks it against
    // the data); it gives the seed, the scene, the size and the stored values.
    if (!o.replay.empty()) {
        std::string text, error;
        if (!Pillarleap::readTextFile(o.replay, text, error) || !core::InputRecording::parse(text, s.identity.recordingTag, o.replay, error)) {
            std::fprintf(stderr, "pillarleap: %s\n", error.c_str());
            return stop(2);
        }
        s.replayText = std::move(text);
        s.replaySource = o.replay;
    }
    const bool windowed = !o.headless && o.screenshot.empty();
    const std::optional<std::string> dataRoot = findData(o);
    if (!dataRoot) return stop(1);
    s.dataRoot = *dataRoot;
    s.seed = o.seed;
    s.scene = o.scene;
    s.width = o.width.value_or(0);
    s.height = o.height.value_or(0);
    s.fullscreen = o.fullscreen;
    s.output = windowed ? Pillarleap::Output::Window : Pillarleap::Output::Offscreen;
    // Headless runs hear the real mix in memory, never a sound card.
    s.sound = windowed ? Pillarleap::Sound::System : Pillarleap::Sound::Loopback;
    s.debugOverlay = true;
    s.windowEvents = windowed;
    s.gamepads = windowed;
    if (o.autoplay) s.bot = Pillarleap::BotSettings{o.botSkill.value_or(1.0), o.seed};
    s.record = !o.record.empty();
#ifdef __EMSCRIPTEN__
    // In a page, the host is the page's own (web/host.js); under Node there is none.
    s.host = std::make_unique<core::WebHostBridge>("pillarleapHost");
    // A phone's browser (a touch screen as its main pointer) plays as the
    // phone's app does: handheld captions and controls.
    if (EM_ASM_INT({ return typeof matchMedia === "function" && matchMedia("(pointer: coarse)").matches ? 1 : 0; }))
        s.platform = core::Platform::Android;
    // The page's animation frames drive the window's; this never returns.
    launch.limits.driveFrames = [](const std::function<bool()>& frame) { app::runInBrowser(frame); };
#endif
    // Refused before the store is opened: a usage error, or a window that
    // cannot be shown, leaves the player's data as it was.
    if (!o.scene.empty() && !s.replayText)
        if (const std::string error = unlistedScene(s.dataRoot, o.scene); !error.empty())
            return stop(app::usageError(error));
    if (windowed) {
        const std::string reason = Pillarleap::whyNoWindow();
        if (!reason.empty()) {
            std::fprintf(stderr, "pillarleap: no display to open a window on (%s); add --headless to run without one.\n",
                         reason.c_str());
            return stop(1);
        }
    }
    if (!s.replayText && (!o.prefs.empty() || (windowed && !o.autoplay))) {
        // A headless or a bot's run keeps its records to itself unless a
        // store is named: it must not overwrite a player's best scores and
        // statistics. (A replay starts from the values it recorded.)
        core::Log& log = *launch.bootLog;
        s.prefs = o.prefs.empty() ? core::SqlitePrefStore::openDefault(log, s.identity.storeNames())
                                  : core::SqlitePrefStore::open(o.prefs, log);
    }
    launch.limits.seconds = o.seconds;
    launch.limits.frames = o.frames;
    launch.limits.screenshot = o.screenshot;
    launch.limits.record = o.record;
    launch.limits.drawList = o.drawList;
    s.recordDrawList = !o.drawList.empty();
    return launch;
}

}  // namespace app
