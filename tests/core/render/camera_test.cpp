// The orthographic camera: its mapping between world and output pixels, the
// choice of main camera, and a view that follows its object.
#include "core/render/camera.h"
#include "core/render/view_scale.h"
#include "core/kernel/reflect.h"

#include <limits>

#include <gtest/gtest.h>

#include "render_world_support.h"

namespace core {
namespace {

using testing::black;
using testing::cameraObject;
using testing::pixelNear;
using testing::red;
using testing::RenderWorld;

::testing::AssertionResult near(Vec2 actual, Vec2 expected) {
    // Each axis is compared on its own, within a thousandth of a pixel or unit, since the float
    // mapping need not land exactly. A NaN fails both comparisons and so counts as a mismatch.
    if (std::abs(actual.x - expected.x) < 1e-3f && std::abs(actual.y - expected.y) < 1e-3f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected (" << expected.x << ", " << expected.y << "), got (" << actual.x
                                         << ", " << actual.y << ")";
}

TEST(Camera, MapsWorldToOutputPixelsWithYUpAndBack) {
    // The output is 200 by 100 pixels with its origin at the top left, and size is half the view's
    // height in units. Size 5 gives 100 / (2 * 5) = 10 pixels per unit, so world (1, 1) lands at
    // 100 + 10, 50 - 10. In the last row size 2.5 gives 20 pixels per unit, and (3, 0) is one unit
    // right of and above the camera at (2, -1): 120, 30.
    struct Case {
        Vec2 camera;
        float size;
        Vec2 world;
        Vec2 screen;
    } cases[] = {
        {{0, 0}, 5, {0, 0}, {100, 50}},
        {{0, 0}, 5, {10, 5}, {200, 0}},      // top-right corner
        {{0, 0}, 5, {-10, -5}, {0, 100}},    // bottom-left corner
        {{0, 0}, 5, {1, 1}, {110, 40}},      // up in the world is up on screen
        {{2, -1}, 5, {2, -1}, {100, 50}},    // centred on the camera's object
        {{2, -1}, 2.5f, {3, 0}, {120, 30}},  // half the size: twice the pixels per unit
    };
    RenderWorld w;
    auto& object = w.t->scene().createObject("Cam");
    auto& camera = object.addComponent<Camera>();
    // One camera serves all rows, so a change of position or size has to take effect on the very
    // next call, with no frame run in between.
    for (const Case& c : cases) {
        object.setPosition({c.camera.x, c.camera.y, -10});
        camera.orthographicSize = c.size;
        EXPECT_TRUE(near(camera.worldToScreen(c.world), c.screen)) << "world (" << c.world.x << ", " << c.world.y << ")";
        EXPECT_TRUE(near(camera.screenToWorld(c.screen), c.world)) << "screen (" << c.screen.x << ", " << c.screen.y << ")";
    }
}

TEST(Camera, ViewRectFollowsTheOutputsAspectRatio) {
    RenderWorld w;
    auto& object = w.t->scene().createObject("Cam");
    auto& camera = object.addComponent<Camera>();
    // With the size left at its default the half height is 5, and the 2:1 output doubles it to a
    // half width of 10.
    EXPECT_EQ(camera.viewRect(), (Bounds{{-10, -5}, {10, 5}}));
    object.setPosition({3, 1, 0});
    camera.orthographicSize = 2;
    // Half height 2 and half width 4 around (3, 1): x runs from 3 - 4 to 3 + 4, y from 1 - 2 to 1
    // + 2.
    EXPECT_EQ(camera.viewRect(), (Bounds{{-1, -1}, {7, 3}}));
    // A size of zero or less does not divide by zero.
    camera.orthographicSize = 0;
    EXPECT_TRUE(std::isfinite(camera.worldToScreen({1, 1}).x));
}

TEST(Camera, TaggedMainCameraWinsElseTheFirstActiveOne) {
    RenderWorld w;
    // With no camera in the scene the result is null, so callers have to check it.
    EXPECT_EQ(Camera::main(w.t.engine()), nullptr);
    w.t.loadScene(R"({"objects": [
      {"name": "First", "components": [{"type": "Camera"}]},
      {"name": "Second", "components": [{"type": "Camera"}]},
      {"name": "Tagged", "tag": "MainCamera", "active": false, "components": [{"type": "Camera"}]}]})");
    auto cameraOf = [&](const char* name) { return w.t.object(name).getComponent<Camera>(); };
    // The tagged camera's object is inactive and does not count, so the choice falls to the first
    // in scene order.
    EXPECT_EQ(Camera::main(w.t.engine()), cameraOf("First"));
    w.t.object("Tagged").setActive(true);
    EXPECT_EQ(Camera::main(w.t.engine()), cameraOf("Tagged"));
    w.t.object("Tagged").setActive(false);
    w.t.object("First").getComponent<Camera>()->setEnabled(false);
    // Both ways of dropping out are covered here: Tagged has an inactive object, First a disabled
    // component on an active one.
    EXPECT_EQ(Camera::main(w.t.engine()), cameraOf("Second"));
}

TEST(Camera, MainCameraClearsWithItsBackgroundAndNoCameraClearsBlack) {
    RenderWorld w;
    EXPECT_TRUE(pixelNear(w.frame(), 10, 10, black));
    // The untagged camera is listed first and is red, so choosing by order alone would show up as
    // a red frame instead of a blue one.
    w.t.loadScene(R"({"objects": [
      {"name": "Other", "components": [{"type": "Camera", "backgroundColor": [1, 0, 0, 1]}]},
      {"name": "Main", "tag": "MainCamera", "components": [{"type": "Camera", "backgroundColor": [0, 0, 1, 1]}]}]})");
    EXPECT_TRUE(pixelNear(w.frame(), 10, 10, testing::blue));
}

TEST(Camera, MovingTheCameraMovesTheWorldTheOtherWayOnScreen) {
    RenderWorld w;
    w.t.loadScene(std::string(R"({"objects": [)") + cameraObject + R"(,
      {"name": "Box", "components": [{"type": "SpriteRenderer", "color": [1, 0, 0, 1]}]}]})");
    EXPECT_TRUE(pixelNear(w.frame(), 100, 50, red));
    w.t.object("Main Camera").setPosition({2, -1, -10});
    const Image f = w.frame();
    // At 10 pixels per unit the box at the origin moves to 100 - 2 * 10 = 80 and 50 - 1 * 10 = 40.
    EXPECT_TRUE(pixelNear(f, 80, 40, red)) << "2 units left and 1 up of the view's centre";
    EXPECT_TRUE(pixelNear(f, 100, 50, black));
}

// A least width shows a tall output taller rather than narrower; a wide one
// keeps the set height. The play scene frames a phone and a wide screen
// alike this way.
TEST(Camera, MinWidthShowsATallOutputTallerAndLeavesAWideOneAsSet) {
    struct Case {
        const char* name;
        float size, minWidth;
        PixelSize output;
        float halfHeight;
    } cases[] = {
        {"portrait 9:16", 4.6f, 8, {1080, 1920}, 8.0f * 1920 / 1080 / 2},
        {"portrait 9:20", 4.6f, 8, {1080, 2400}, 8.0f * 2400 / 1080 / 2},
        {"square", 4.6f, 8, {1000, 1000}, 4.6f},
        {"wide 20:9", 4.6f, 8, {2400, 1080}, 4.6f},
        {"no least width", 4.6f, 0, {1080, 1920}, 4.6f},
        {"a negative one", 4.6f, -3, {1080, 1920}, 4.6f},
        {"an empty output", 4.6f, 8, {0, 0}, 4.6f},
        {"a width beyond the reals", 4.6f, 3e38f, {64, 8192}, 4.6f},
    };
    RenderWorld w;
    auto& camera = w.t->scene().createObject("Cam").addComponent<Camera>();
    for (const Case& c : cases) {
        camera.orthographicSize = c.size;
        camera.minWidth = c.minWidth;
        EXPECT_NEAR(camera.halfHeightFor(c.output), c.halfHeight, 1e-4f) << c.name;
        if (c.output.width > 0 && c.minWidth > 0 && c.minWidth < 100) {
            const Bounds seen = camera.viewFor(c.output).worldRect();
            EXPECT_GE(seen.max.x - seen.min.x + 1e-3f, c.minWidth) << c.name << ": at least the width asked for";
        }
    }
}

// The height alone (what ViewScale reads every frame) is the placed view's,
// the smallest height included, for any size a scene may set.
TEST(Camera, ViewHalfHeightIsTheViewsOwn) {
    RenderWorld w;
    auto& camera = w.t->scene().createObject("Cam").addComponent<Camera>();
    camera.object().setPosition({3, -2, -10});
    for (float size : {4.6f, 1e-6f, 0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN(), 1e30f})
        for (float minWidth : {0.0f, 8.0f, 1e-3f}) {
            camera.orthographicSize = size;
            camera.minWidth = minWidth;
            const float whole = camera.view().halfHeight;
            EXPECT_EQ(camera.viewHalfHeight(), whole) << "size " << size << ", least width " << minWidth;
            EXPECT_GT(whole, 0) << "size " << size;
        }
}

// Scenery laid out for one view height is scaled by the view's height over it.
TEST(ViewScale, ScalesItsObjectByTheMainViewsHeightOverItsReference) {
    RenderWorld w;
    w.t.loadScene(R"({"objects": [
      {"name": "Main Camera", "tag": "MainCamera", "components": [{"type": "Camera", "orthographicSize": 4.5}]},
      {"name": "Backdrop", "scale": [1, 1, 2], "components": [{"type": "ViewScale", "referenceHalfHeight": 9}]}]})");
    w.t.step();
    const Vec3 s = w.t.object("Backdrop").localScale();
    EXPECT_FLOAT_EQ(s.x, 0.5f);
    EXPECT_FLOAT_EQ(s.y, 0.5f);
    EXPECT_FLOAT_EQ(s.z, 2) << "depth is not the view's";
    w.t.object("Main Camera").getComponent<Camera>()->orthographicSize = 18;
    w.t.step();
    EXPECT_FLOAT_EQ(w.t.object("Backdrop").localScale().x, 2);
}

}  // namespace
}  // namespace core
