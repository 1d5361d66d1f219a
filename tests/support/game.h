// Game: a test's hold on the game, built by TestGame (kit/test_game.h) as
// the executable builds it, with what the tests look at and do: load a
// scene, find objects and their text, click buttons as a finger would, let
// the bot or the test's own hands play, push SDL events for the window
// wiring to read, and close the store to read back what it kept.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "core/kernel/engine.h"
#include "core/prefs/pref_store.h"
#include "core/render/render_system.h"
#include "core/kernel/scene_manager.h"
#include "core/ui/ui_system.h"
#include "core/ui/ui_text.h"
#include "game/game_session.h"
#include "game/window_events.h"
#include "kit/test_game.h"
#include "play/game_controller.h"
#include "support/test_engine.h"

namespace testing_support {

class Game {
public:
    explicit Game(TestGame&& builder) : Game(builder) {}
    explicit Game(TestGame& builder) : bootLog_(builder.sharedBootLog()), storeFile_(builder.storeFile()) {
        if (SDL_WasInit(SDL_INIT_EVENTS) == 0) SDL_InitSubSystem(SDL_INIT_EVENTS);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        auto built = builder.tryBuild();
        if (!built.session) {
            ADD_FAILURE() << "the game could not be built: " << built.error;
            std::abort();
        }
        for (const auto& e : built.session->projectErrors()) ADD_FAILURE() << "project.json: " << e;
        session_ = std::move(built.session);
    }
    ~Game() {
        session_.reset();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    Pillarleap::GameSession& session() { return *session_; }
    core::Engine& engine() { return session_->engine(); }
    core::Engine* operator->() { return &session_->engine(); }
    core::UiSystem& ui() { return *engine().system<core::UiSystem>(); }
    core::RenderDevice& device() { return engine().system<core::RenderSystem>()->device(); }
    // The window-event wiring (built withPump()).
    core::SdlEventPump& pump() { return session_->windowEvents()->eventPump(); }
    Pillarleap::WindowEvents& windowEvents() { return *session_->windowEvents(); }
    // What the game finds at its start; fill it before load().
    core::PrefStore& store() { return engine().prefs(); }

    // Loads a scene at once; fails the test with the loader's errors.
    void load(const std::string& scene) {
        const bool ok = engine().scenes().loadNow(scene);
        std::string all;
        for (const auto& e : engine().scenes().lastErrors()) all += e + "\n";
        ASSERT_TRUE(ok) << "scene " << scene << ":\n" << all;
    }
    // Loads the scene and runs its first frame (wake-ups and set-ups).
    void start(const std::string& scene) {
        load(scene);
        engine().step();
    }
    void step(int frames = 1) { engine().step(frames); }

    // The first active object at `path` (a name, or a path from a root).
    core::SceneObject* find(const std::string& path) { return engine().scene().find(path); }
    // The object at `path` from a root of the scene, active or not; null when there is none.
    core::SceneObject* findAny(const std::string& path) {
        const auto slash = path.find('/');
        core::SceneObject* root = engine().scene().findRoot(path.substr(0, slash));
        if (!root || slash == std::string::npos) return root;
        return root->find(path.substr(slash + 1));
    }
    // The text of the UI text at `path`, active or not.
    std::string textOf(const std::string& path) {
        core::SceneObject* o = findAny(path);
        if (!o) o = find(path);
        auto* text = o ? o->getComponent<core::UIText>() : nullptr;
        return text ? text->text() : "<no text at " + path + ">";
    }
    bool shown(const std::string& path) {
        core::SceneObject* o = find(path);
        if (!o) o = findAny(path);
        return o && o->activeInHierarchy();
    }
    // The element's rectangle on the output now, in pixels.
    core::Rect rectOf(const std::string& path) {
        core::SceneObject* o = findAny(path);
        return o ? ui().screenRectOf(*o) : core::Rect{};
    }

    // Presses and lets go on the middle of a button's rectangle on screen,
    // as a finger would, then lets a frame (and any scene load) run.
    void click(const std::string& path) {
        core::SceneObject* o = find(path);
        ASSERT_NE(o, nullptr) << "no active object at " << path << " in " << engine().scenes().currentName();
        const core::Rect r = ui().screenRectOf(*o);
        ASSERT_FALSE(r.empty()) << path << " is not laid out on screen";
        ASSERT_TRUE(ui().pointerDown(1, r.center())) << "no button took a press on " << path;
        ui().pointerUp(1, r.center());
        engine().step(2);
    }

    Pillarleap::PLPGameController* controller() {
        core::SceneObject* o = engine().scene().findWithTag("GameController");
        return o ? o->getComponent<Pillarleap::PLPGameController>() : nullptr;
    }

    // Steps until the character stands on a column (at most `frames` frames).
    bool waitForLanding(int frames = 240) {
        for (int i = 0; i < frames; ++i) {
            core::SceneObject* player = engine().scene().findWithTag("Player");
            if (player && player->parent()) return true;
            engine().step(1);
        }
        return false;
    }

    // --- Runs driven the way the executable's window loop drives them ---

    // Lets the bot play, one frame at a time as the window loop does: pump,
    // bot, frame. Stops early (returning false) once the pump reads a quit request.
    bool play(int frames) {
        if (!session_->players().bot) session_->startBot();
        for (int i = 0; i < frames; ++i) {
            if (!windowEvents().pump()) return false;
            session_->players().bot->beforeFrame();
            engine().frame(engine().fixedFrameTime());
        }
        return true;
    }
    // Frames without the bot (the player's hands off the game).
    bool idle(int frames) {
        for (int i = 0; i < frames; ++i) {
            if (!windowEvents().pump()) return false;
            engine().frame(engine().fixedFrameTime());
        }
        return true;
    }
    // Lets the bot go, so that a test can hold the buttons itself. The bot
    // keeps track of the jump it holds, so after a test's own presses (or
    // an event that let go of its button) play() starts a fresh one.
    void stopBot() { session_->stopBot(); }
    const Pillarleap::AutoplayBot* bot() { return session_->players().bot.get(); }

    // A short hop that comes down just past its own column's edge and falls,
    // then the frames until the game-over screen is up; true once it is. A
    // hop too short for the next column ends the run. Where the next column
    // is close and low a hop may reach it after all, so a few hops of other
    // lengths follow, each from the column the last one landed on. Frames go
    // through the window wiring when there is one, else are plain steps.
    bool jumpIntoTheGap(int fallFrames = 240) {
        stopBot();
        auto frame = [this] {
            if (session_->windowEvents()) idle(1);
            else engine().step(1);
        };
        for (int holdFrames : {25, 22, 28, 24, 26}) {
            for (int i = 0; i < 600; ++i) {
                core::SceneObject* player = engine().scene().findWithTag("Player");
                if (player && player->parent()) break;
                frame();
            }
            engine().input().pressButton("Jump");
            for (int i = 0; i < holdFrames; ++i) frame();
            engine().input().releaseButton("Jump");
            for (int i = 0; i < fallFrames; ++i) {
                frame();
                if (gameOverShown()) return true;
            }
        }
        return false;
    }
    bool gameOverShown() {
        core::SceneObject* o = engine().scene().find("GameOverCanvas");
        return o && o->activeInHierarchy();
    }

    // Where the run stands, for failure messages.
    std::string status() {
        std::ostringstream out;
        out << "scene " << engine().scenes().currentName() << ", time scale " << engine().time().timeScale()
            << ", game time " << engine().time().timeSinceStart() << ", game over shown " << gameOverShown();
        if (core::SceneObject* player = engine().scene().findWithTag("Player"))
            out << ", character " << player->name() << " at " << player->position().x << "," << player->position().y
                << (player->parent() ? " on " + player->parent()->name() : std::string(" in the air"));
        else
            out << ", no character";
        if (bot()) out << ", bot " << bot()->json(0, 0, 0);
        return out.str();
    }

    // --- SDL events, pushed into SDL's queue for the next pump to read ---

    static void push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }
    static SDL_Event windowEvent(Uint8 kind, int data1 = 0, int data2 = 0) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = kind;
        e.window.data1 = data1;
        e.window.data2 = data2;
        return e;
    }
    static SDL_Event appEvent(Uint32 type) {
        SDL_Event e{};
        e.type = type;
        return e;
    }
    static void pushWindowEvent(Uint8 kind, int data1 = 0, int data2 = 0) { push(windowEvent(kind, data1, data2)); }
    static void pushAppEvent(Uint32 type) { push(appEvent(type)); }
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

    // --- The store on a file (built with fileStore()) ---

    const std::filesystem::path& prefsFile() const { return storeFile_; }
    // The problems the store logged while opening (none expected).
    core::Log& bootLog() const { return *bootLog_; }
    // Ends the run as the executable's main does after its loop: the
    // session (and with it the store) goes.
    void close() { session_.reset(); }
    bool closed() const { return !session_; }

private:
    std::shared_ptr<core::Log> bootLog_;
    std::filesystem::path storeFile_;
    std::unique_ptr<Pillarleap::GameSession> session_;
};

// The test engine's helpers (JSON scenes, the message log, test components)
// on the engine of the game `builder` makes; the engine keeps its session alive.
inline TestEngine testEngineOf(TestGame& builder) {
    std::shared_ptr<Pillarleap::GameSession> session = builder.session();
    return TestEngine(std::shared_ptr<core::Engine>(session, &session->engine()));
}
inline TestEngine testEngineOf(TestGame&& builder) { return testEngineOf(builder); }

}  // namespace testing_support
