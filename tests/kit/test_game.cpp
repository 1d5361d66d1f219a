/*
 * Collects the options of a game session through chained setters, then builds the session from
 * them. data() lays down the quiet test defaults, and shipped() and engineOf() start from it. A
 * setter overwrites its option and returns the same builder, so the last call for an option wins.
 * tryBuild() moves the options out, which makes a builder good for one build. The boot log is held
 * apart from the options, because a file store goes on writing to it after the build.
 */
#include "kit/test_game.h"

#include <cstdio>
#include <cstdlib>

#include "core/prefs/sqlite_pref_store.h"

namespace testing_support {

TestGame TestGame::shipped(std::string root) { return data(std::move(root)); }

TestGame TestGame::data(std::string root) {
    TestGame g;
    g.options_.dataRoot = std::move(root);
    g.options_.logToStderr = false;
    g.options_.width = 540;
    g.options_.height = 960;
    g.options_.sound = Pillarleap::Sound::Silent;
    g.bootLog_->setSink({});
    return g;
}

// Builds on data(), so the output stays 540 x 960 until size() is called. Only the settings
// assigned here carry over from `config`.
TestGame TestGame::engineOf(core::EngineConfig config) {
    TestGame g = data(config.dataRoot);
    g.options_.seed = config.seed;
    g.options_.platform = config.platform;
    g.options_.urlOpener = std::move(config.urlOpener);
    g.options_.prefs = std::move(config.prefs);
    g.options_.host = std::move(config.host);
    g.options_.fixedFrameTime = config.fixedFrameTime;
    g.options_.renderEveryStep = config.render;
    g.options_.loadProject = false;
    return g;
}

TestGame& TestGame::platform(core::Platform platform) {
    options_.platform = platform;
    return *this;
}
TestGame& TestGame::urlOpener(core::Device::Opener opener) {
    options_.urlOpener = std::move(opener);
    return *this;
}
TestGame& TestGame::withoutProject() {
    options_.loadProject = false;
    return *this;
}

TestGame& TestGame::seed(std::uint32_t seed) {
    options_.seed = seed;
    return *this;
}
TestGame& TestGame::size(int width, int height) {
    options_.width = width;
    options_.height = height;
    return *this;
}
TestGame& TestGame::fixedFrameTime(double seconds) {
    options_.fixedFrameTime = seconds;
    return *this;
}
TestGame& TestGame::renderEveryStep(bool render) {
    options_.renderEveryStep = render;
    return *this;
}
TestGame& TestGame::components(Pillarleap::ComponentFamily families) {
    options_.components = families;
    return *this;
}
TestGame& TestGame::device(std::unique_ptr<core::RenderDevice> device) {
    options_.device = std::move(device);
    return *this;
}
TestGame& TestGame::host(std::unique_ptr<core::HostBridge> host) {
    options_.host = std::move(host);
    return *this;
}
TestGame& TestGame::store(std::unique_ptr<core::PrefStore> store) {
    options_.prefs = std::move(store);
    return *this;
}
TestGame& TestGame::fileStore(const std::filesystem::path& folder) {
    storeFile_ = folder / "prefs.sqlite3";
    // The store is handed the log itself, not the builder. bootLog_ is a shared pointer, so the
    // log keeps its address when the builder is moved.
    options_.prefs = core::SqlitePrefStore::open(storeFile_.string(), *bootLog_);
    return *this;
}
TestGame& TestGame::withPump() {
    options_.windowEvents = true;
    return *this;
}
TestGame& TestGame::withGamepads() {
    options_.windowEvents = true;
    options_.gamepads = true;
    return *this;
}
TestGame& TestGame::scene(std::string name) {
    options_.scene = std::move(name);
    return *this;
}
TestGame& TestGame::logToStderr(bool on) {
    options_.logToStderr = on;
    return *this;
}

Pillarleap::GameSession::Built TestGame::tryBuild() { return Pillarleap::GameSession::build(std::move(options_)); }

std::unique_ptr<Pillarleap::GameSession> TestGame::session() {
    auto built = tryBuild();
    if (!built.session) {
        std::fprintf(stderr, "the game could not be built: %s\n", built.error.c_str());
        std::abort();
    }
    // Project errors do not stop the build: they are printed and the session is still returned.
    for (const auto& e : built.session->projectErrors()) std::fprintf(stderr, "project.json: %s\n", e.c_str());
    // The move is needed because built.session is a member of a local, which a return does not
    // move by itself.
    return std::move(built.session);
}

}  // namespace testing_support
