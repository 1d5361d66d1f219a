// The render system as the engine runs it: the rendering flag, overlays after
// the world, several cameras, screenshots, and a system made without a device.
#include "core/render/render_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/render/png_file.h"
#include "core/kernel/reflect.h"
#include "core/kernel/scene_manager.h"
#include "render_world_support.h"

namespace core {
namespace {

using testing::black;
using testing::cameraObject;
using testing::green;
using testing::pixelNear;
using testing::red;
using testing::RenderWorld;

// With the camera at 10 pixels per unit and the origin at pixel (100, 50), this 2 x 2 box covers
// pixels 90 to 110 across and 40 to 60 down.
const std::string redSquare = std::string(R"({"objects": [)") + cameraObject + R"(,
  {"name": "Box", "components": [{"type": "SpriteRenderer", "size": [2, 2], "color": [1, 0, 0, 1]}]}]})";

TEST(RenderSystem, TheEnginesRenderingFlagDecidesWhetherFramesDraw) {
    RenderWorld w;
    w.t.loadScene(redSquare);
    // The device's count keeps running, so the test compares against a baseline taken after the
    // scene has loaded.
    const int before = w.device().stats().drawCalls;
    w.t.step(3);
    EXPECT_EQ(w.device().stats().drawCalls, before) << "headless default: nothing drawn";
    w.t->setRendering(true);
    w.t.step(3);
    EXPECT_EQ(w.device().stats().drawCalls, before + 6) << "three frames of a clear and a square";
    // Nothing calls render() here, so the pixels read back are the ones the last step left on the
    // device.
    EXPECT_TRUE(pixelNear(w.device().readPixels(), 100, 50, red));
}

TEST(RenderSystem, OverlaysRunAfterTheWorldInTheOrderAdded) {
    RenderWorld w;
    w.t.loadScene(redSquare);
    std::vector<int> order;
    // Overlays work in device pixels: this rectangle spans 95 to 105 by 45 to 55, inside the red
    // box, so (92, 50) stays red.
    w.system().addOverlay([&](RenderDevice& d) {
        order.push_back(1);
        d.fillRect({95, 45, 10, 10}, {0, 1, 0, 1});
    });
    w.system().addOverlay([&](RenderDevice&) { order.push_back(2); });
    const Image f = w.frame();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_TRUE(pixelNear(f, 100, 50, green)) << "overlay over the world";
    EXPECT_TRUE(pixelNear(f, 92, 50, red)) << "world around it";
}

TEST(RenderSystem, EveryActiveCameraDrawsOverTheOnesOfLowerDepth) {
    RenderWorld w;
    // The second camera looks at x = 50 and draws later because its depth is 1. Far, at x = 52, is
    // 2 units right of its centre and lands at pixel 100 + 20 = 120.
    w.t.loadScene(std::string(R"({"objects": [)") + cameraObject + R"(,
      {"name": "Second", "position": [50, 0, 0],
       "components": [{"type": "Camera", "depth": 1, "backgroundColor": [1, 1, 1, 1]}]},
      {"name": "Box", "components": [{"type": "SpriteRenderer", "color": [1, 0, 0, 1]}]},
      {"name": "Far", "position": [52, 0, 0], "components": [{"type": "SpriteRenderer", "color": [0, 1, 0, 1]}]}]})");
    const Image f = w.frame();
    EXPECT_TRUE(pixelNear(f, 100, 50, red)) << "seen by the main camera";
    EXPECT_TRUE(pixelNear(f, 120, 50, green)) << "seen by the second, 2 units right of its centre";
    // The second camera's background is white, so a clear by it would turn this pixel white and
    // wipe out the red box as well.
    EXPECT_TRUE(pixelNear(f, 10, 10, black)) << "only the main camera clears";
    EXPECT_EQ(w.system().lastFrame().cameras, 2);
}

TEST(RenderSystem, ScreenshotWritesTheFrameAsPng) {
    testing::ScratchDir dir;
    RenderWorld w;
    w.t.loadScene(redSquare);
    const std::string path = (dir.path() / "shot.png").string();
    // No frame is drawn before this call, so the square found in the file shows that screenshot()
    // renders one itself. An empty string means success.
    EXPECT_EQ(w.system().screenshot(path), "");
    const PngLoadResult png = loadPng(path);
    ASSERT_TRUE(png.ok()) << png.error;
    EXPECT_EQ(png.image.width(), RenderWorld::width);
    EXPECT_EQ(png.image.height(), RenderWorld::height);
    EXPECT_TRUE(pixelNear(png.image, 100, 50, red));
    EXPECT_TRUE(pixelNear(png.image, 85, 50, black));
}

TEST(RenderSystem, ScreenshotToAnUnwritablePlaceComesBackAsAnError) {
    RenderWorld w;
    const std::string error = w.system().screenshot("/nonexistent-folder/shot.png");
    EXPECT_NE(error.find("/nonexistent-folder/shot.png"), std::string::npos) << "got: " << error;
    // The engine goes on drawing.
    w.t.loadScene(redSquare);
    EXPECT_TRUE(pixelNear(w.frame(), 100, 50, red));
}

TEST(RenderSystem, WithoutADeviceDrawsOffscreenAtTheProjectWindowSize) {
    // A bare engine is used because RenderWorld hands installRendering() a device of its own.
    testing_support::TestEngine t;
    ASSERT_TRUE(t->scenes().loadProjectJson(R"({"window": {"width": 64, "height": 32}})", "project.json").empty());
    // Given a null device, the system provides an offscreen one, sized from the window in the
    // project loaded above.
    installRendering(t.engine(), nullptr);
    auto* system = t->system<RenderSystem>();
    ASSERT_NE(system, nullptr);
    EXPECT_TRUE(system->device().offscreen());
    EXPECT_EQ(system->device().outputSize(), (PixelSize{64, 32}));
}

TEST(RenderSystem, RenderersAddedInCodeJoinAndLeaveWithTheirComponent) {
    RenderWorld w;
    // The scene holds only a camera, so the renderer counts below come from the component added in
    // code.
    w.t.loadScene(std::string(R"({"objects": [)") + cameraObject + "]}");
    auto& object = w.t->scene().createObject("Made");
    auto& sprite = object.addComponent<SpriteRenderer>();
    sprite.color = {0, 1, 0, 1};
    EXPECT_EQ(w.system().rendererCount(), 1u);
    EXPECT_TRUE(pixelNear(w.frame(), 100, 50, green));
    object.destroy();
    // The step comes between destroy() and the count, so that the object and its renderer are gone
    // when it is read.
    w.t.step();
    EXPECT_EQ(w.system().rendererCount(), 0u);
    EXPECT_TRUE(pixelNear(w.frame(), 100, 50, black));
}

}  // namespace
}  // namespace core
