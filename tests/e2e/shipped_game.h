// ShippedGame: the shipped game on a headless engine built the way the
// executable builds it (offscreen output, silent audio), with a store in
// memory unless one is given, for the end-to-end runs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "ads/ad_empty.h"
#include "core/engine/engine.h"
#include "core/scene/scene_manager.h"
#include "core/ui/ui_system.h"
#include "core/ui/ui_text.h"
#include "play/game_controller.h"
#include "support/shipped_scene.h"

namespace testing_support {

class ShippedGame {
public:
    explicit ShippedGame(const char* dataRoot, std::uint32_t seed = 1, std::unique_ptr<core::PrefStore> prefs = nullptr)
        : engine_(shippedEngine(dataRoot, seed, 540, 960, std::move(prefs))) {}
    ~ShippedGame() { AdEmpty::resetInstanceForTests(); }

    core::Engine& engine() { return *engine_; }

    void load(const std::string& scene) {
        const bool ok = engine_->scenes().loadNow(scene);
        std::string all;
        for (const auto& e : engine_->scenes().lastErrors()) all += e + "\n";
        ASSERT_TRUE(ok) << "scene " << scene << ":\n" << all;
    }

    core::SceneObject* find(const std::string& path) { return engine_->scene().find(path); }

    std::string textOf(const std::string& path) {
        core::SceneObject* o = find(path);
        auto* text = o ? o->getComponent<core::UIText>() : nullptr;
        return text ? text->text() : "<no text at " + path + ">";
    }

    bool active(const std::string& path) {
        core::SceneObject* o = engine_->scene().find(path);
        return o && o->activeInHierarchy();
    }

    // Presses and lets go on the middle of a button's rectangle on screen,
    // as a finger would, then lets a frame (and any scene load) run.
    void click(const std::string& path) {
        core::SceneObject* o = find(path);
        ASSERT_NE(o, nullptr) << "no active object at " << path << " in " << engine_->scenes().currentName();
        auto* ui = engine_->system<core::UiSystem>();
        ASSERT_NE(ui, nullptr);
        const core::Rect r = ui->screenRectOf(*o);
        ASSERT_FALSE(r.empty()) << path << " is not laid out on screen";
        ASSERT_TRUE(ui->pointerDown(1, r.center())) << "no button took a press on " << path;
        ui->pointerUp(1, r.center());
        engine_->step(2);
    }

    Pillarleap::PLPGameController* controller() {
        core::SceneObject* o = engine_->scene().findWithTag("GameController");
        return o ? o->getComponent<Pillarleap::PLPGameController>() : nullptr;
    }

    // Steps until the character stands on a column (at most `frames` frames).
    bool waitForLanding(int frames = 240) {
        for (int i = 0; i < frames; ++i) {
            core::SceneObject* player = engine_->scene().findWithTag("Player");
            if (player && player->parent()) return true;
            engine_->step(1);
        }
        return false;
    }

    // A short hop that comes down just past its own column's edge and falls,
    // then the frames until the game-over screen is up. Where the next column
    // is low enough to catch it, hops of other lengths follow, each from the
    // column the last one landed on.
    bool jumpIntoTheGap() {
        for (int holdFrames : {25, 22, 28, 24, 26}) {
            for (int i = 0; i < 600; ++i) {
                core::SceneObject* player = engine_->scene().findWithTag("Player");
                if (player && player->parent()) break;
                engine_->step(1);
            }
            engine_->input().pressButton("Jump");
            engine_->step(holdFrames);
            engine_->input().releaseButton("Jump");
            for (int i = 0; i < 240; ++i) {
                engine_->step(1);
                if (active("GameOverCanvas")) return true;
            }
        }
        return false;
    }

private:
    std::unique_ptr<core::Engine> engine_;
};

// The two ways the shipped data reach the game, for runs made from each.
struct DataSource {
    const char* label;
    const char* root;
};

inline void PrintTo(const DataSource& s, std::ostream* os) { *os << s.label << " " << s.root; }

inline const DataSource dataSources[] = {{"Folder", PL_SOURCE_DATA}, {"Zip", PL_DATA_ZIP}};
inline std::string sourceName(const testing::TestParamInfo<DataSource>& info) { return info.param.label; }

}  // namespace testing_support
