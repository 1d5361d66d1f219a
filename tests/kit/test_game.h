// TestGame: how a test, a benchmark or a fuzz target builds the game: the
// same GameSession the executable builds, from the shipped data or a test's
// own, with an offscreen output, silent audio and a store in memory unless
// told otherwise.
//
//   auto session = TestGame::shipped().seed(3).fileStore(folder).withPump().session();
//
// Nothing here depends on a test framework: a failure to build is said on
// stderr and ends the process, as a benchmark or a fuzz target wants; the
// tests' own view (support/game.h) turns it into a failed test first.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "core/log/log.h"
#include "game/game_session.h"

namespace testing_support {

class TestGame {
public:
    // The shipped game's data (data/, or the archive of it).
    static TestGame shipped(std::string root = PL_SOURCE_DATA);
    // A test's own data folder (a project.json and its scenes).
    static TestGame data(std::string root);
    // The game on an engine set up as `config` says (its data, seed,
    // platform, store, host, address opener, frame time), its project not
    // loaded: for tests that load their scenes from JSON text.
    static TestGame engineOf(core::EngineConfig config);

    TestGame& seed(std::uint32_t seed);
    TestGame& size(int width, int height);
    TestGame& fixedFrameTime(double seconds);
    TestGame& renderEveryStep(bool render = true);
    TestGame& components(Pillarleap::ComponentFamily families);
    // A device made beforehand (a hidden window, a device that fails on cue).
    TestGame& device(std::unique_ptr<core::RenderDevice> device);
    TestGame& host(std::unique_ptr<core::HostBridge> host);
    // A store the test made (filled in beforehand, or one that fails on cue).
    TestGame& store(std::unique_ptr<core::PrefStore> store);
    // The store on a file in `folder` ("prefs.sqlite3"), as the executable keeps it.
    TestGame& fileStore(const std::filesystem::path& folder);
    // SDL's event pump wired to the game as the executable's window wires it.
    TestGame& withPump();
    // The pump listening to pads as a player's window does: pads start when
    // WindowEvents::startGamepads() is called.
    TestGame& withGamepads();
    TestGame& platform(core::Platform platform);
    TestGame& urlOpener(core::Device::Opener opener);
    // The project is not loaded (the test loads it, or loads its scenes from JSON text).
    TestGame& withoutProject();
    // The first scene, loaded by build (none by default).
    TestGame& scene(std::string name);
    // The engine's log lines also on stderr (quiet by default).
    TestGame& logToStderr(bool on = true);

    // The store file fileStore() names; empty without one.
    const std::filesystem::path& storeFile() const { return storeFile_; }
    // What the file store said while it opened (it keeps the log).
    core::Log& bootLog() { return *bootLog_; }

    // The session; a failure to build is said on stderr and aborts.
    std::unique_ptr<Pillarleap::GameSession> session();
    // The session, or why not.
    Pillarleap::GameSession::Built tryBuild();

    // The boot log goes with the builder: a file store writes to it for as
    // long as it is open, so whoever keeps the session keeps this too.
    std::shared_ptr<core::Log> sharedBootLog() const { return bootLog_; }

private:
    Pillarleap::SessionOptions options_;
    std::filesystem::path storeFile_;
    std::shared_ptr<core::Log> bootLog_ = std::make_shared<core::Log>();
};

}  // namespace testing_support
