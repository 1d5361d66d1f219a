#include "launch.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <SDL.h>

#include "autoplay/run_recording.h"
#include "core/data/data_files.h"
#include "core/log/log.h"
#include "core/prefs/sqlite_pref_store.h"

namespace app {

namespace {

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

}  // namespace

Launch launchFor(const Options& o) {
    Launch launch;
    Pillarleap::SessionOptions& s = launch.session;
    const bool windowed = !o.headless && o.screenshot.empty();
    s.dataRoot = findData(o);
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
    if (!o.replay.empty()) {
        std::string text, error;
        if (!Pillarleap::readTextFile(o.replay, text, error)) {
            std::fprintf(stderr, "pillarleap: %s\n", error.c_str());
            launch.exitStatus = 2;
            return launch;
        }
        s.replayText = std::move(text);
        s.replaySource = o.replay;
    } else if (!o.prefs.empty() || (windowed && !o.autoplay)) {
        // A headless or a bot's run keeps its records to itself unless a
        // store is named: it must not overwrite a player's best scores and
        // statistics. (A replay starts from the values it recorded.)
        core::Log& log = *launch.bootLog;
        s.prefs = o.prefs.empty() ? core::SqlitePrefStore::openDefault(log, s.identity.storeNames()) : core::SqlitePrefStore::open(o.prefs, log);
    }
    launch.limits.seconds = o.seconds;
    launch.limits.frames = o.frames;
    launch.limits.screenshot = o.screenshot;
    launch.limits.record = o.record;
    return launch;
}

}  // namespace app
