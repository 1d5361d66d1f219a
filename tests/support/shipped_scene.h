// One scene of the shipped game (data/) on a headless engine built the way
// the executable builds it: an offscreen output of a chosen size, silent
// audio, a preference store in memory that the test can fill first, the
// game's components and a fixed seed. For tests whose subject is the wiring
// of the shipped scene files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "ads/ad_empty.h"
#include "core/audio/audio_device.h"
#include "core/engine/engine.h"
#include "core/modules/standard_modules.h"
#include "core/prefs/pref_store.h"
#include "core/scene/scene_manager.h"
#include "core/ui/ui_system.h"
#include "core/ui/ui_text.h"
#include "play/game_components.h"

namespace testing_support {

// The shipped game's engine as the executable builds it: `dataRoot` (a
// folder or an archive of it), an offscreen output of `width` × `height`,
// silent audio, the game's components, and `prefs` (in memory when null).
inline std::unique_ptr<core::Engine> shippedEngine(const char* dataRoot, std::uint32_t seed, int width, int height,
                                                   std::unique_ptr<core::PrefStore> prefs = nullptr) {
    AdEmpty::resetInstanceForTests();
    core::EngineConfig config;
    config.dataRoot = dataRoot;
    config.seed = seed;
    config.logToStderr = false;
    config.prefs = std::move(prefs);
    auto engine = std::make_unique<core::Engine>(std::move(config));
    for (const auto& e : engine->scenes().loadProject()) ADD_FAILURE() << "project.json: " << e;
    core::StandardModules modules;
    modules.offscreenWidth = width;
    modules.offscreenHeight = height;
    modules.audioDevice = core::AudioDevice::openNull(engine->log());
    core::installStandardModules(*engine, std::move(modules));
    Pillarleap::registerGameComponents(engine->types());
    return engine;
}

class ShippedScene {
public:
    ShippedScene(int width, int height) {
        auto prefs = std::make_unique<core::MemoryPrefStore>();
        store_ = prefs.get();
        engine_ = shippedEngine(PL_SOURCE_DATA, 1, width, height, std::move(prefs));
    }
    ~ShippedScene() { AdEmpty::resetInstanceForTests(); }
    ShippedScene(const ShippedScene&) = delete;
    ShippedScene& operator=(const ShippedScene&) = delete;

    core::Engine& engine() { return *engine_; }
    core::Engine* operator->() { return engine_.get(); }
    // What the game finds at its next start; fill it before load().
    core::PrefStore& store() { return *store_; }
    core::UiSystem& ui() { return *engine_->system<core::UiSystem>(); }

    // Loads the scene and runs its first frame (wake-ups and set-ups).
    void load(const std::string& scene) {
        const bool ok = engine_->scenes().loadNow(scene);
        std::string all;
        for (const auto& e : engine_->scenes().lastErrors()) all += e + "\n";
        ASSERT_TRUE(ok) << "scene " << scene << ":\n" << all;
        engine_->step();
    }
    void step(int frames = 1) { engine_->step(frames); }

    // The object at `path` from a root of the scene, active or not; null when there is none.
    core::SceneObject* find(const std::string& path) {
        const auto slash = path.find('/');
        core::SceneObject* root = engine_->scene().findRoot(path.substr(0, slash));
        if (!root || slash == std::string::npos) return root;
        return root->find(path.substr(slash + 1));
    }
    std::string textOf(const std::string& path) {
        core::SceneObject* o = find(path);
        auto* text = o ? o->getComponent<core::UIText>() : nullptr;
        return text ? text->text() : "<no text at " + path + ">";
    }
    bool shown(const std::string& path) {
        core::SceneObject* o = find(path);
        return o && o->activeInHierarchy();
    }
    // The element's rectangle on the output now, in pixels.
    core::Rect rectOf(const std::string& path) {
        core::SceneObject* o = find(path);
        return o ? ui().screenRectOf(*o) : core::Rect{};
    }

private:
    std::unique_ptr<core::Engine> engine_;
    core::MemoryPrefStore* store_ = nullptr;
};

}  // namespace testing_support
