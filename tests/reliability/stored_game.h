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
#include "core/engine/engine.h"
#include "core/modules/standard_modules.h"
#include "core/input/sdl_event_pump.h"
#include "core/log/log.h"
#include "core/prefs/sqlite_pref_store.h"
#include "core/render/render_device.h"
#include "core/render/render_system.h"
#include "core/scene/scene_manager.h"
#include "core/ui/ui_system.h"
#include "play/game_components.h"
#include "play/game_controller.h"
#include "progress/stored_keys.h"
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
// log, silent audio and an output of the given size, wired like runWindow.
class StoredGame {
public:
    explicit StoredGame(std::unique_ptr<core::RenderDevice> device = nullptr, int width = 540, int height = 960) {
        AdEmpty::resetInstanceForTests();
        if (SDL_WasInit(SDL_INIT_EVENTS) == 0) SDL_InitSubSystem(SDL_INIT_EVENTS);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        bootLog_.setSink({});
        core::EngineConfig config;
        config.dataRoot = PL_SOURCE_DATA;
        config.seed = 3;
        config.logToStderr = false;
        config.prefs = core::SqlitePrefStore::open(prefsFile().string(), bootLog_);
        engine_ = std::make_unique<core::Engine>(std::move(config));
        for (const auto& e : engine_->scenes().loadProject()) ADD_FAILURE() << "project.json: " << e;
        core::StandardModules modules;
        modules.renderDevice = std::move(device);
        modules.offscreenWidth = width;
        modules.offscreenHeight = height;
        modules.audioDevice = core::AudioDevice::openNull(engine_->log());
        core::installStandardModules(*engine_, std::move(modules));
        Pillarleap::registerGameComponents(engine_->types());

        pump_ = std::make_unique<core::SdlEventPump>(engine_->input());
        layout();
        pump_->onResize = [this](int, int) { layout(); };
        pump_->onFocusLost = [this] { engine_->setApplicationFocus(false); };
        pump_->onFocusGained = [this] { engine_->setApplicationFocus(true); };
        pump_->onPointer = [this](const core::PointerEvent& p) {
            switch (p.phase) {
                case core::PointerPhase::Down: ui().pointerDown(p.id, p.pixel); break;
                case core::PointerPhase::Move: ui().pointerMove(p.id, p.pixel); break;
                case core::PointerPhase::Up: ui().pointerUp(p.id, p.pixel); break;
            }
        };
    }
    ~StoredGame() {
        bot_.reset();
        engine_.reset();
        AdEmpty::resetInstanceForTests();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    StoredGame(const StoredGame&) = delete;
    StoredGame& operator=(const StoredGame&) = delete;

    core::Engine& engine() { return *engine_; }
    core::SdlEventPump& pump() { return *pump_; }
    core::UiSystem& ui() { return *engine_->system<core::UiSystem>(); }
    core::RenderDevice& device() { return engine_->system<core::RenderSystem>()->device(); }
    const std::filesystem::path& folder() const { return folder_.path(); }
    std::filesystem::path prefsFile() const { return folder_.path() / "prefs.sqlite3"; }

    // Loads a scene at once; fails the test with the loader's errors.
    void load(const std::string& scene) {
        const bool ok = engine_->scenes().loadNow(scene);
        std::string all;
        for (const auto& e : engine_->scenes().lastErrors()) all += e + "\n";
        ASSERT_TRUE(ok) << "scene " << scene << ":\n" << all;
    }

    // Lets the bot play, one frame at a time as runWindow does: pump, bot, frame.
    // Stops early (returning false) once the pump reads a quit request.
    bool play(int frames) {
        if (!bot_) bot_ = std::make_unique<Pillarleap::AutoplayBot>(*engine_);
        for (int i = 0; i < frames; ++i) {
            if (!pump_->pump()) return false;
            bot_->beforeFrame();
            engine_->frame(engine_->fixedFrameTime());
        }
        return true;
    }
    // Frames without the bot (the player's hands off the game).
    bool idle(int frames) {
        for (int i = 0; i < frames; ++i) {
            if (!pump_->pump()) return false;
            engine_->frame(engine_->fixedFrameTime());
        }
        return true;
    }
    // Lets the bot go, so that a test can hold the buttons itself. The bot
    // keeps track of the jump it holds, so after a test's own presses (or
    // an event that let go of its button) play() starts a fresh one.
    void stopBot() { bot_.reset(); }
    const Pillarleap::AutoplayBot* bot() const { return bot_.get(); }

    // Plays until the bot has collected a token (or `frames` have passed).
    bool playUntilTokens(int frames) {
        for (int i = 0; i < frames; ++i) {
            if (engine_->prefs().getFloat(Pillarleap::Keys::Tokens, 0) > 0) return true;
            if (!play(1)) return false;
        }
        return engine_->prefs().getFloat(Pillarleap::Keys::Tokens, 0) > 0;
    }

    // Ends the run the way a player's ends: a short hop into the gap once
    // the character stands on a column; true once the game-over screen is up.
    // A hop too short for the next column ends the run. Where the next
    // column is close and low a hop may reach it after all, so a few hops of
    // other lengths follow, each from the column the last one landed on.
    bool jumpIntoTheGap() {
        stopBot();
        for (int holdFrames : {25, 22, 28, 24, 26}) {
            for (int i = 0; i < 600; ++i) {
                core::SceneObject* player = engine_->scene().findWithTag("Player");
                if (player && player->parent()) break;
                idle(1);
            }
            engine_->input().pressButton("Jump");
            idle(holdFrames);
            engine_->input().releaseButton("Jump");
            for (int i = 0; i < 300; ++i) {
                idle(1);
                if (gameOverShown()) return true;
            }
        }
        return false;
    }
    bool gameOverShown() {
        core::SceneObject* o = engine_->scene().find("GameOverCanvas");
        return o && o->activeInHierarchy();
    }

    // Where the run stands, for failure messages.
    std::string status() {
        std::ostringstream out;
        out << "scene " << engine_->scenes().currentName() << ", time scale " << engine_->time().timeScale()
            << ", game time " << engine_->time().timeSinceStart() << ", game over shown " << gameOverShown();
        if (core::SceneObject* player = engine_->scene().findWithTag("Player"))
            out << ", character " << player->name() << " at " << player->position().x << "," << player->position().y
                << (player->parent() ? " on " + player->parent()->name() : std::string(" in the air"));
        else
            out << ", no character";
        if (bot_) out << ", bot " << bot_->json(0, 0, 0);
        return out.str();
    }

    Pillarleap::PLPGameController* controller() {
        core::SceneObject* o = engine_->scene().findWithTag("GameController");
        return o ? o->getComponent<Pillarleap::PLPGameController>() : nullptr;
    }

    // Pushes an event into SDL's queue, for the next pump to read.
    static void push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }
    static void pushWindowEvent(Uint8 kind, int data1 = 0, int data2 = 0) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = kind;
        e.window.data1 = data1;
        e.window.data2 = data2;
        push(e);
    }
    static void pushAppEvent(Uint32 type) {
        SDL_Event e{};
        e.type = type;
        push(e);
    }
    static void pushQuit() { pushAppEvent(SDL_QUIT); }
    static void pushKey(Uint32 type, SDL_Keycode sym) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = sym;
        push(e);
    }
    // Pressed and released before the next frame, as a quick tap is.
    static void tapKey(SDL_Keycode sym) {
        pushKey(SDL_KEYDOWN, sym);
        pushKey(SDL_KEYUP, sym);
    }
    static void pushFinger(Uint32 type, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = 7;
        e.tfinger.x = x;
        e.tfinger.y = y;
        push(e);
    }

    // Ends the run as the executable's main does after its loop: the engine
    // (and with it the store) goes, then the file is read back by a new store.
    StoredValues closeAndReopen() {
        bot_.reset();
        engine_.reset();
        return reopen(prefsFile(), bootLog_);
    }
    // The problems the store logged while opening (none expected).
    const core::Log& bootLog() const { return bootLog_; }

private:
    // What runWindow does on every resize: output size from the device into the pump and the UI.
    void layout() {
        const auto size = device().outputSize();
        pump_->setOutputSize(size.width, size.height);
        pump_->setPixelScale(device().pixelScale());
        ui().setOutputSize(size.width, size.height);
    }

    ScratchFolder folder_;
    core::Log bootLog_;
    std::unique_ptr<core::Engine> engine_;
    std::unique_ptr<core::SdlEventPump> pump_;
    std::unique_ptr<Pillarleap::AutoplayBot> bot_;
};

}  // namespace reliability
