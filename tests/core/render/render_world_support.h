// Helpers for the world-rendering tests: a headless engine with the rendering
// module on a small offscreen device (200 x 100 pixels: with the default
// orthographic size of 5 that is 10 pixels per world unit, the origin at
// pixel (100, 50)), three sorting layers, and frame and draw-call readers.
#pragma once

#include <string>
#include <utility>

#include "core/render/camera.h"
#include "core/render/render_module.h"
#include "core/sleep/sleep_module.h"
#include "core/render/render_system.h"
#include "core/render/sprite_renderer.h"
#include "render_test_support.h"
#include "core/kernel/scene_manager.h"
#include "support/test_engine.h"

namespace core::testing {

inline EngineConfig withDataRoot(std::filesystem::path root) {
    EngineConfig c;
    c.dataRoot = std::move(root);
    return c;
}

class RenderWorld {
public:
    static constexpr int width = 200;
    static constexpr int height = 100;

    explicit RenderWorld(EngineConfig config = {}) : t(std::move(config)) {
        const auto errors = t->scenes().loadProjectJson(
            R"({"sortingLayers": ["Background", "Default", "RenderInFront"]})", "project.json");
        EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors.front());
        installRendering(t.engine(), RenderDevice::createOffscreen(width, height, t->log()));
        installSleep(t.engine());
    }

    RenderSystem& system() { return *t->system<RenderSystem>(); }
    RenderDevice& device() { return system().device(); }

    // Renders one frame now and reads it back.
    Image frame() {
        system().render();
        return device().readPixels();
    }
    // Draw calls one render makes (the clear included).
    int drawCallsOfOneFrame() {
        const int before = device().stats().drawCalls;
        system().render();
        return device().stats().drawCalls - before;
    }

    SpriteRenderer& sprite(std::string_view path) { return *t.object(path).getComponent<SpriteRenderer>(); }

    testing_support::TestEngine t;
};

inline constexpr const char* cameraObject =
    R"({"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
        "components": [{"type": "Camera", "orthographicSize": 5, "backgroundColor": [0, 0, 0, 1]}]})";

inline constexpr Rgba8 yellow{255, 255, 0, 255};

}  // namespace core::testing
