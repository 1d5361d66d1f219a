// A whole frame through the standard modules, saved as PNG and checked at a
// few pixels: a world sprite, a half-filled UI image and a Chinese caption.
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "core/modules/standard_modules.h"
#include "core/render/png_file.h"
#include "core/render/render_system.h"
#include "core/ui/ui_text.h"
#include "support/test_engine.h"

using testing_support::TestEngine;

namespace {

constexpr const char* scene = R"({"objects": [
  {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
   "components": [{"type": "Camera", "orthographicSize": 5, "backgroundColor": [0, 0, 0, 1]}]},
  {"name": "Block", "position": [-2.5, 2.5],
   "components": [{"type": "SpriteRenderer", "shape": "Rect", "size": [2, 2], "color": [1, 0, 0, 1]}]},
  {"name": "Canvas", "components": [{"type": "Canvas", "referenceSize": [200, 200], "matchWidthOrHeight": 0.5}],
   "children": [
     {"name": "Bar", "components": [
        {"type": "UIRect", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "offset": [0, 0], "size": [200, 40]},
        {"type": "UIImage", "color": [0, 1, 0, 1], "fillMethod": "Horizontal", "fillAmount": 0.5}]},
     {"name": "Caption", "components": [
        {"type": "UIRect", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "size": [200, 60]},
        {"type": "UIText", "text": "分数", "fontSize": 40, "color": [1, 1, 0, 1], "alignment": "Center"}]}
   ]}
]})";

core::Rgba8 at(const core::Image& image, int x, int y) { return image.at(x, y); }

}  // namespace

TEST(Screenshot, WorldSpriteUiFillAndChineseTextLandInThePicture) {
    TestEngine t;
    core::StandardModules modules;
    modules.offscreenWidth = 200;
    modules.offscreenHeight = 200;
    modules.audioDevice = core::AudioDevice::openNull(t->log());
    core::installStandardModules(t.engine(), std::move(modules));
    t.loadScene(scene);
    t.step();
    const auto path = std::filesystem::temp_directory_path() / "pl_screenshot_test.png";
    ASSERT_EQ(t->system<core::RenderSystem>()->screenshot(path.string()), "");
    const core::PngLoadResult loaded = core::loadPng(path.string());
    ASSERT_TRUE(loaded.ok()) << loaded.error;
    const core::Image* image = &loaded.image;
    ASSERT_EQ(image->width(), 200);

    // The red block: 2×2 units centred at (-2.5, 2.5) of a 10-unit-high view, top left.
    const auto red = at(*image, 50, 50);
    EXPECT_GT(red.r, 200);
    EXPECT_LT(red.g, 50);
    // The bar: the bottom 40 pixels, green on its left half only.
    EXPECT_GT(at(*image, 50, 185).g, 200);
    EXPECT_LT(at(*image, 150, 185).g, 50);
    // The caption: yellow pixels near the centre, none in the far corner.
    int yellow = 0;
    for (int y = 70; y < 130; ++y)
        for (int x = 40; x < 160; ++x) {
            const auto p = at(*image, x, y);
            if (p.r > 180 && p.g > 180 && p.b < 80) ++yellow;
        }
    EXPECT_GT(yellow, 40) << "the Chinese caption is drawn with a CJK font";
    EXPECT_LT(at(*image, 195, 5).r, 30);
    if (!std::getenv("PL_KEEP_SCREENSHOT")) std::filesystem::remove(path);
}
