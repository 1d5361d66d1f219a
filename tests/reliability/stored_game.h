// The shipped game on a preference file, driven the way the executable's
// window loop drives it: SDL events through core::SdlEventPump, pointer
// presses into the UI, the autoplay bot choosing buttons between frames.
// Reliability tests use it to throw window and host events at a real run
// and then check, in a fresh store opened on the same file, that nothing the
// game had stored was lost.
#pragma once

#include <stdlib.h>

#include <SDL.h>

#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <variant>

#include <gtest/gtest.h>

#include "ads/ad_empty.h"
#include "autoplay/autoplay_bot.h"
#include "core/audio/audio_device.h"
#include "core/kernel/engine.h"
#include "core/modules/standard_modules.h"
#include "core/input/sdl_event_pump.h"
#include "core/log/log.h"
#include "core/prefs/sqlite_pref_store.h"
#include "core/render/render_device.h"
#include "core/render/render_system.h"
#include "core/kernel/scene_manager.h"
#include "core/ui/ui_system.h"
#include "play/game_components.h"
#include "play/game_controller.h"
#include "progress/stored_keys.h"
#include "support/game.h"
#include "support/temp_dir.h"

namespace reliability {

using ScratchFolder = testing_support::TempDir;

// Every value the game keeps, read through the store's interface, keyed by
// stored key. Ints and floats stay apart so a type change shows as a loss.
using StoredValues = std::map<std::string, std::variant<int, float>>;

inline StoredValues storedValues(const core::PrefStore& prefs) {
    namespace K = Pillarleap::Keys;
    StoredValues out;
    for (const std::string& key : {K::highScore("Game"), std::string(K::CurrentPlayer), std::string(K::CharactersUnlocked),
                                   std::string(K::TotalPowerups), std::string(K::LongestDistance),
                                   std::string(K::LongestStreak), std::string(K::LongestPowerup)})
        if (prefs.hasKey(key)) out[key] = prefs.getInt(key, 0);
    for (std::string_view key : {K::Tokens, K::SoundVolume})
        if (prefs.hasKey(key)) out[std::string(key)] = prefs.getFloat(key, 0);
    return out;
}

inline std::string describe(const StoredValues& values) {
    std::ostringstream out;
    for (const auto& [key, value] : values) {
        out << key << '=';
        std::visit([&](auto v) { out << v; }, value);
        out << (std::holds_alternative<int>(value) ? " (int) " : " (float) ");
    }
    return values.empty() ? "<nothing stored>" : out.str();
}

// Opens a fresh store on `file`, as the next start of the game would, and reads it back.
inline StoredValues reopen(const std::filesystem::path& file, core::Log& log) {
    return storedValues(*core::SqlitePrefStore::open(file.string(), log));
}

// The shipped game with its preference file in a scratch folder, a quiet
// log, silent audio and an output of the given size, its window events
// wired as the executable wires them (seed 3).
struct ScratchStore {
    ScratchFolder scratch;
};

class StoredGame : private ScratchStore, public testing_support::Game {
public:
    explicit StoredGame(std::unique_ptr<core::RenderDevice> device = nullptr, int width = 540, int height = 960)
        : Game(testing_support::TestGame::shipped()
                   .seed(3)
                   .size(width, height)
                   .device(std::move(device))
                   .fileStore(scratch.path())
                   .withPump()) {}

    const std::filesystem::path& folder() const { return scratch.path(); }

    // Plays until the bot has collected a token (or `frames` have passed).
    bool playUntilTokens(int frames) {
        for (int i = 0; i < frames; ++i) {
            if (engine().prefs().getFloat(Pillarleap::Keys::Tokens, 0) > 0) return true;
            if (!play(1)) return false;
        }
        return engine().prefs().getFloat(Pillarleap::Keys::Tokens, 0) > 0;
    }
    // Ends the run the way a player's ends: a short hop into the gap once
    // the character stands on a column; true once the game-over screen is up.
    bool jumpIntoTheGap() { return Game::jumpIntoTheGap(300); }

    // Ends the run as the executable's main does after its loop: the engine
    // (and with it the store) goes, then the file is read back by a new store.
    StoredValues closeAndReopen() {
        close();
        return reopen(prefsFile(), bootLog());
    }
};

}  // namespace reliability
