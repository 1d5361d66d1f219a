// Shared set-up of the menu tests: a headless engine with the modules the
// menu components use, a store the test can look into, and generated clips.
#pragma once

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/anim/anim_module.h"
#include "core/audio/audio_clip.h"
#include "core/audio/audio_module.h"
#include "core/prefs/pref_store.h"
#include "core/render/render_module.h"
#include "core/kernel/assets.h"
#include "core/sleep/sleep_module.h"
#include "core/ui/ui_module.h"
#include "menus/menu_components.h"
#include "support/game.h"
#include "support/test_engine.h"

namespace menus_test {

// The game's engine as the session builds it (the standard modules on an
// offscreen output, silent audio) with the menu components only, its
// project not loaded; `store` is the preference store it uses.
struct MenuEngine {
    core::MemoryPrefStore* store = nullptr;
    std::unique_ptr<testing_support::TestEngine> t;

    explicit MenuEngine(core::EngineConfig config = {}) {
        auto prefs = std::make_unique<core::MemoryPrefStore>();
        store = prefs.get();
        config.prefs = std::move(prefs);
        t = std::make_unique<testing_support::TestEngine>(testing_support::testEngineOf(
            testing_support::TestGame::engineOf(std::move(config)).size(64, 64).components(Pillarleap::ComponentFamily::Menus)));
    }

    testing_support::TestEngine& operator*() { return *t; }
    testing_support::TestEngine* operator->() { return t.get(); }
    core::Engine& engine() { return t->engine(); }

    // Adds a short generated sound under `name` for scene data to name.
    void addClip(const std::string& name) {
        std::vector<float> samples(441);
        for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = 0.5f * std::sin(static_cast<float>(i) * 0.06f);
        auto made = core::AudioClip::fromFloatSamples(name, 44100, 1, samples);
        ASSERT_TRUE(made.ok()) << made.error;
        engine().assets().add<core::AudioClip>(name, std::const_pointer_cast<core::AudioClip>(made.clip));
    }
};

// The scenes and project of the navigation and music tests.
inline std::filesystem::path menuData() { return std::filesystem::path(PL_TEST_DATA) / "menus"; }

}  // namespace menus_test
