// The play tests' shared fixture: the game session on the test play data
// (the standard modules on an offscreen output, silent audio, the play and
// object components), generated sounds, and the test play scene of
// tests/data/play loaded from disk. Tests read the controller's and the character's run state through
// the access structs below.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/anim/anim_module.h"
#include "core/anim/animation.h"
#include "core/audio/audio_module.h"
#include "core/physics/physics_module.h"
#include "core/render/render_module.h"
#include "core/sleep/sleep_module.h"
#include "core/ui/ui_module.h"
#include "core/audio/audio_clip.h"
#include "core/audio/audio_source.h"
#include "core/physics/physics_system.h"
#include "core/physics/rigidbody_2d.h"
#include "core/kernel/scene_manager.h"
#include "core/ui/ui_image.h"
#include "core/ui/ui_text.h"
#include "objects/column.h"
#include "objects/object_components.h"
#include "objects/player.h"
#include "play/game_controller.h"
#include "play/play_components.h"
#include "game/game_session.h"
#include "kit/test_game.h"
#include "support/test_engine.h"

namespace core {

// Failed checks on message arguments print them readably.
inline void PrintTo(const Value& v, std::ostream* os) { *os << v.describe(); }

}  // namespace core

namespace Pillarleap {

struct GameControllerTestAccess {
    static int& levelProgress(PLPGameController& c) { return c.levelProgress; }
    static int highScore(const PLPGameController& c) { return c.highScore; }
    static int totalPowerups(const PLPGameController& c) { return c.totalPowerups; }
    static int currentDistance(const PLPGameController& c) { return c.currentDistance; }
    static int& currentDistance(PLPGameController& c) { return c.currentDistance; }
    static int& currentStreak(PLPGameController& c) { return c.currentStreak; }
    static int continues(const PLPGameController& c) { return c.continues; }
    static bool isPaused(const PLPGameController& c) { return c.isPaused; }
    static core::SceneObject* lastLandedObject(const PLPGameController& c) { return c.lastLandedObject.get(); }
    static void createColumn(PLPGameController& c, int count, bool giveBonus) { c.createColumn(count, giveBonus); }
    static int currentStreak(const PLPGameController& c) { return c.currentStreak; }
    static int scoreMultiplier(const PLPGameController& c) { return c.scoreMultiplier; }
    static bool isGameOver(const PLPGameController& c) { return c.isGameOver; }
    static int currentPowerUpStreak(const PLPGameController& c) { return c.currentPowerUpStreak; }
};

struct PlayerTestAccess {
    static bool autoJump(const PLPPlayer& p) { return p.autoJump; }
    static bool isLanded(const PLPPlayer& p) { return p.isLanded; }
    static bool isDead(const PLPPlayer& p) { return p.isDead; }
    static bool startJump(const PLPPlayer& p) { return p.startJump; }
    static float jumpPower(const PLPPlayer& p) { return p.jumpPower; }
};

}  // namespace Pillarleap

namespace play_testing {

using Pillarleap::GameControllerTestAccess;
using Pillarleap::PlayerTestAccess;

inline std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << "cannot read " << path;
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The sounds the test scene names, generated (a short tone each).
inline const std::vector<std::string>& soundNames() {
    static const std::vector<std::string> names{"startJump", "endJump", "land", "crash",
                                                "perfect",   "levelUp", "gameOver", "pickup"};
    return names;
}

class PlayScene {
public:
    // The game built as the executable builds it, on the test play data:
    // an offscreen output of 90 × 160, silent audio, the play and object
    // components, and (with `windowEvents`) SDL's events wired in.
    static testing_support::TestGame game(bool windowEvents = false) {
        testing_support::TestGame g = testing_support::TestGame::data(std::string(PL_TEST_DATA) + "/play");
        g.seed(5489)
                     .size(90, 160)
                     .components(Pillarleap::ComponentFamily::Play | Pillarleap::ComponentFamily::Objects);
        if (windowEvents) g.withPump();
        return g;
    }

    explicit PlayScene(bool windowEvents = false)
        : session(game(windowEvents).session()), t(std::shared_ptr<core::Engine>(session, &session->engine())) {
        core::Engine& e = t.engine();
        EXPECT_TRUE(session->projectErrors().empty());
        for (const std::string& name : soundNames()) {
            std::vector<std::int16_t> samples(441, 1000);
            auto clip = core::AudioClip::fromSamples(name, 44100, 1, std::move(samples));
            EXPECT_TRUE(clip.ok()) << clip.error;
            e.assets().add<core::AudioClip>(name, std::const_pointer_cast<core::AudioClip>(clip.clip));
        }
    }

    // Loads the test play scene; nothing has started yet when it returns.
    void load() { t.loadScene(readText(std::string(PL_TEST_DATA) + "/play/scenes/PlayTest.json"), "PlayTest"); }
    // Runs only the set-up phase of a frame: what set-up made, before any per-frame step.
    void runSetUps() { t.scene().runStarts(); }

    Pillarleap::PLPGameController& controller() { return get<Pillarleap::PLPGameController>("GameController"); }
    core::SceneObject& host() { return *root("GameController"); }
    // The text shown by the UI text at a path from a root ("GameOverCanvas/TextScore").
    std::string text(std::string_view path) {
        const auto slash = path.find('/');
        core::SceneObject* o = root(path.substr(0, slash));
        if (o && slash != std::string_view::npos) o = o->find(path.substr(slash + 1));
        auto* t = o ? o->getComponent<core::UIText>() : nullptr;
        if (!t) throw std::runtime_error("\"" + std::string(path) + "\" has no UI text");
        return t->text();
    }
    Pillarleap::PLPPlayer& hero() { return get<Pillarleap::PLPPlayer>("Hero"); }
    core::SceneObject& heroObject() { return *root("Hero"); }
    core::Rigidbody2D& heroBody() { return get<core::Rigidbody2D>("Hero"); }
    core::AudioSource& sound() { return get<core::AudioSource>("GameController"); }
    core::SceneObject& powerBar() { return *root("PowerBar"); }
    float fill() { return powerBar().find("Base/FillAmount")->getComponent<core::UIImage>()->fillAmount; }

    template <class T>
    T& get(std::string_view path) {
        core::SceneObject* o = root(path);
        T* c = o ? o->getComponent<T>() : nullptr;
        if (!c) throw std::runtime_error("\"" + std::string(path) + "\" has no component of the kind asked for");
        return *c;
    }
    // The first object of that name anywhere in the scene, active or not
    // (a landed character is a child of its column).
    core::SceneObject* root(std::string_view name) {
        if (core::SceneObject* o = t.scene().findRoot(name)) return o;
        const auto all = named(name);
        return all.empty() ? nullptr : all.front();
    }

    // Every column in the order they were made.
    std::vector<core::SceneObject*> columns() {
        std::vector<core::SceneObject*> out;
        t.scene().forEachObject([&](core::SceneObject& o) {
            if (o.getComponent<Pillarleap::PLPColumn>()) out.push_back(&o);
        });
        return out;
    }
    std::vector<core::SceneObject*> named(std::string_view name) {
        std::vector<core::SceneObject*> out;
        t.scene().forEachObject([&](core::SceneObject& o) {
            if (o.name() == name) out.push_back(&o);
        });
        return out;
    }

    // How many times `clip` was started on the shared sound source.
    std::size_t played(std::string_view clip) {
        std::size_t n = 0;
        for (const auto& r : sound().player()->history()) n += r.clipName == clip;
        return n;
    }

    // Resumes from the pause that every run starts in, with the pause button.
    void unpause() {
        t.press("Cancel");
        t.step();
        t.release("Cancel");
    }
    // Steps frames until `done` holds, at most `limit`; returns the frames stepped, or -1.
    template <class F>
    int stepUntil(F done, int limit) {
        for (int i = 1; i <= limit; ++i) {
            t.step();
            if (done()) return i;
        }
        return -1;
    }

    std::shared_ptr<Pillarleap::GameSession> session;
    testing_support::TestEngine t;
};

inline std::string str(core::Vec2 v) { return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ")"; }
inline std::string str(core::Vec3 v) {
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

}  // namespace play_testing
