// UI elements pinned to a world point: where they land through the main
// camera on outputs of every shape, that they follow the camera, the point
// and a resize at once, what happens without a camera, inside scaled parents,
// for presses, and that they are drawn over the sprite at the same point.
#include "core/ui/ui_world_anchor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

#include "core/render/camera.h"
#include "core/render/image.h"
#include "core/render/render_device.h"
#include "core/render/render_module.h"
#include "core/render/render_system.h"
#include "core/render/sprite_renderer.h"
#include "core/ui/ui_button.h"
#include "core/ui/ui_module.h"
#include "core/ui/ui_rect.h"
#include "core/ui/ui_system.h"
#include "core/ui/ui_test_support.h"
#include "support/test_engine.h"

namespace {

using core::Rect;
using core::Vec2;
using testing_support::TestEngine;

using ui_testing::rectNear;
using ui_testing::show;

// A camera at (3, -0.5) showing 9 units above and below; a marker at
// (1.2, -1.6); a label 200 x 100 standing on a point 0.5 units above the
// marker, 20 layout units up from it; and a badge laid out by anchors only.
constexpr const char* pinScene = R"({"objects": [
  {"name": "Main Camera", "tag": "MainCamera", "position": [3, -0.5, -10],
   "components": [{"type": "Camera", "orthographicSize": 9}]},
  {"name": "Marker", "position": [1.2, -1.6, 0]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Label", "components": [
      {"type": "UIRect", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [0.5, 0], "offset": [0, 20], "size": [200, 100]},
      {"type": "UIWorldAnchor", "target": "Marker", "worldOffset": [0, 0.5]}]},
    {"name": "Plain", "components": [
      {"type": "UIRect", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [0.5, 0], "offset": [0, 20], "size": [200, 100]}]}
  ]}
]})";

class WorldAnchor : public ::testing::Test {
protected:
    WorldAnchor() {
        core::installRendering(t.engine(), core::RenderDevice::createOffscreen(1080, 1920, t->log()));
        core::installUi(t.engine());
        ui = t->system<core::UiSystem>();
        t.loadScene(pinScene);
    }
    Rect rectOf(const char* path) { return t.object(path).getComponent<core::UIRect>()->screenRect(); }
    // Where the label stands for a pivot pixel and canvas factor: 200 x 100
    // units, its bottom middle 20 units above the pivot pixel.
    static Rect labelAt(Vec2 pivot, float f) { return {pivot.x - 100 * f, pivot.y - 120 * f, 200 * f, 100 * f}; }

    TestEngine t;
    core::UiSystem* ui = nullptr;
};

struct ShapeCase {
    const char* name;
    int width, height;
    Vec2 pivotPixel;  // the camera's pixel for (1.2, -1.1): (x - 3, y + 0.5) * height / 18 from the middle, y down
    float factor;     // the canvas's: the geometric mean of the width and height ratios to 1080 x 1920
};

TEST_F(WorldAnchor, TheElementStandsOnTheCameraPixelOfItsPointOnEveryShape) {
    const ShapeCase cases[] = {
        {"portrait 9:16", 1080, 1920, {348, 1024}, 1.0f},
        {"portrait 20:9", 1080, 2400, {300, 1280}, 1.118034f},
        {"portrait 3:4", 768, 1024, {281.6f, 546.1333f}, 0.615840f},
        {"landscape 16:9", 1920, 1080, {852, 576}, 1.0f},
        {"landscape 21:9", 2560, 1080, {1172, 576}, 1.154701f},
        {"landscape 4:3", 1024, 768, {435.2f, 409.6f}, 0.615840f},
        {"tiny", 90, 160, {29, 85.3333f}, 0.083333f},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        ui->setOutputSize(c.width, c.height);
        EXPECT_TRUE(rectNear(rectOf("Canvas/Label"), labelAt(c.pivotPixel, c.factor), 0.01f));
        // The same point as the camera's own mapping, on a view of that output.
        const auto* camera = t.object("Main Camera").getComponent<core::Camera>();
        const Vec2 seen = core::CameraView::make({3, -0.5f}, camera->orthographicSize, {c.width, c.height})
                              .toScreen({1.2f, -1.1f});
        EXPECT_NEAR(seen.x, c.pivotPixel.x, 0.01f);
        EXPECT_NEAR(seen.y, c.pivotPixel.y, 0.01f);
        // Without the component the same settings mean the top-right corner.
        const float w = static_cast<float>(c.width);
        EXPECT_TRUE(rectNear(rectOf("Canvas/Plain"), labelAt({w, 0}, c.factor), 0.01f));
    }
}

TEST_F(WorldAnchor, ItFollowsTheCameraThePointAZoomAndAResizeAtOnce) {
    ui->setOutputSize(1080, 1920);
    ASSERT_TRUE(rectNear(rectOf("Canvas/Label"), labelAt({348, 1024}, 1)));

    // 106.67 pixels per unit: the camera one unit right moves the label one unit left.
    t.object("Main Camera").setPosition({4, -0.5f, -10});
    EXPECT_TRUE(rectNear(rectOf("Canvas/Label"), labelAt({348 - 1920.0f / 18, 1024}, 1)));
    t.object("Main Camera").setPosition({3, -0.5f, -10});

    t.object("Marker").setPosition({1.2f, 0.4f, 0});
    EXPECT_TRUE(rectNear(rectOf("Canvas/Label"), labelAt({348, 1024 - 2 * 1920.0f / 18}, 1)));
    t.object("Marker").setPosition({1.2f, -1.6f, 0});

    // Zoomed out twice as far the point comes halfway to the middle; the label keeps its size.
    t.object("Main Camera").getComponent<core::Camera>()->orthographicSize = 18;
    EXPECT_TRUE(rectNear(rectOf("Canvas/Label"), labelAt({(348 + 540) / 2.0f, (1024 + 960) / 2.0f}, 1)));
    t.object("Main Camera").getComponent<core::Camera>()->orthographicSize = 9;

    // A resize re-lays it at once; a frame then adopts the device's own size again.
    ui->setOutputSize(2560, 1080);
    EXPECT_TRUE(rectNear(rectOf("Canvas/Label"), labelAt({1172, 576}, 1.154701f)));
    t.step();
    EXPECT_TRUE(rectNear(rectOf("Canvas/Label"), labelAt({348, 1024}, 1))) << "back on the device's 1080 x 1920";
}

TEST_F(WorldAnchor, ItFollowsItsTargetWhileThereAndElseItsOwnObject) {
    ui->setOutputSize(1080, 1920);
    core::SceneObject& label = t.object("Canvas/Label");
    auto* anchor = label.getComponent<core::UIWorldAnchor>();
    EXPECT_EQ(anchor->worldPoint(), (Vec2{1.2f, -1.1f}));

    // Moved as a game moves any object; it counts once the target is gone.
    label.setPosition({3, -0.5f, 0});
    EXPECT_TRUE(rectNear(rectOf("Canvas/Label"), labelAt({348, 1024}, 1))) << "the target still rules";
    core::SceneObject& marker = t.object("Marker");
    marker.setActive(false);
    EXPECT_TRUE(rectNear(rectOf("Canvas/Label"), labelAt({348, 1024}, 1))) << "an inactive target still has its place";
    marker.destroy();
    t.step();
    EXPECT_EQ(anchor->worldPoint(), (Vec2{3, 0}));
    EXPECT_TRUE(rectNear(rectOf("Canvas/Label"), labelAt({540, 960 - 0.5f * 1920 / 18}, 1)))
        << "own position (3, -0.5) plus the offset is half a unit above the middle";
}

TEST_F(WorldAnchor, WithoutAMainCameraOrWhileDisabledItsAnchorsPlaceIt) {
    ui->setOutputSize(1080, 1920);
    const Rect anchored = labelAt({1080, 0}, 1);
    t.object("Canvas/Label").getComponent<core::UIWorldAnchor>()->setEnabled(false);
    EXPECT_TRUE(rectNear(rectOf("Canvas/Label"), anchored));
    t.object("Canvas/Label").getComponent<core::UIWorldAnchor>()->setEnabled(true);
    EXPECT_TRUE(rectNear(rectOf("Canvas/Label"), labelAt({348, 1024}, 1)));
    t.object("Main Camera").setActive(false);
    EXPECT_TRUE(rectNear(rectOf("Canvas/Label"), anchored)) << "no camera shows the point";
}

TEST_F(WorldAnchor, InsideAScaledParentThePivotStillStandsOnThePoint) {
    t.loadScene(R"({"objects": [
      {"name": "Main Camera", "tag": "MainCamera", "position": [3, -0.5, -10],
       "components": [{"type": "Camera", "orthographicSize": 9}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Panel", "scale": [2, 0.5, 1], "components": [{"type": "UIRect", "offset": [100, 300], "size": [400, 400]}],
         "children": [
           {"name": "Pin", "components": [
             {"type": "UIRect", "pivot": [0.5, 0.5], "size": [40, 40]}, {"type": "UIWorldAnchor"}]},
           {"name": "Popped", "scale": [0, 0, 1], "components": [
             {"type": "UIRect", "pivot": [0.5, 0.5], "size": [40, 40]}, {"type": "UIWorldAnchor"}]}
         ]}
      ]},
      {"name": "Flat", "components": [{"type": "Canvas"}], "children": [
        {"name": "Squashed", "scale": [0, 1, 1], "components": [{"type": "UIRect", "size": [400, 400]}], "children": [
          {"name": "Pin", "components": [{"type": "UIRect", "size": [40, 40]}, {"type": "UIWorldAnchor"}]}]}
      ]}
    ]})");
    ui->setOutputSize(1080, 1920);
    // The pin's object sits under the panel; its world position is what counts.
    t.object("Canvas/Panel/Pin").setPosition({1.2f, -1.1f, 0});
    t.object("Canvas/Panel/Popped").setPosition({1.2f, -1.1f, 0});
    EXPECT_TRUE(rectNear(rectOf("Canvas/Panel/Pin"), {348 - 40, 1024 - 10, 80, 20}))
        << "centred on the point, sized by the parent's scale";
    const Rect popped = rectOf("Canvas/Panel/Popped");
    EXPECT_TRUE(rectNear(popped, {348, 1024, 0, 0})) << "a pop animation starting at scale 0 grows from the point";
    // A parent squashed to nothing along x: no division by zero, nothing wide.
    const Rect squashed = rectOf("Flat/Squashed/Pin");
    EXPECT_TRUE(std::isfinite(squashed.x) && std::isfinite(squashed.y)) << show(squashed);
    EXPECT_FLOAT_EQ(squashed.w, 0);
}

TEST_F(WorldAnchor, APinnedButtonTakesPressesWhereItStands) {
    t.loadScene(R"({"objects": [
      {"name": "Main Camera", "tag": "MainCamera", "position": [3, -0.5, -10],
       "components": [{"type": "Camera", "orthographicSize": 9}]},
      {"name": "Marker", "position": [1.2, -1.1, 0]},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Tag", "components": [
          {"type": "UIRect", "anchorMin": [1, 1], "anchorMax": [1, 1], "size": [100, 100]},
          {"type": "UIWorldAnchor", "target": "Marker"}, {"type": "UIButton"}]}
      ]}
    ]})");
    ui->setOutputSize(1080, 1920);
    const auto* button = t.object("Canvas/Tag").getComponent<core::UIButton>();
    EXPECT_EQ(ui->buttonAt({348, 1024}), button);
    EXPECT_EQ(ui->buttonAt({1075, 5}), nullptr) << "nothing is left at the anchors' corner";
    t.object("Marker").setPosition({4.2f, -1.1f, 0});
    EXPECT_EQ(ui->buttonAt({348, 1024}), nullptr);
    EXPECT_EQ(ui->buttonAt({348 + 3 * 1920.0f / 18, 1024}), button);
}

struct EdgeCase {
    const char* name;
    Vec2 marker;    // world position followed
    Vec2 size;      // the element's, layout units
    Rect expected;  // on the 1080 x 1920 output, pixels
};

TEST_F(WorldAnchor, KeptOnScreenItMovesOnlyAsFarAsItMustToStayWhole) {
    // A 200 x 100 label, pivot at its bottom middle, 20 units above (x, y + 0.5):
    // the camera maps world (x, y) to pixel (540 + (x - 3) * 106.67, 960 - (y + 0.5) * 106.67).
    const EdgeCase cases[] = {
        {"inside: unmoved", {1.2f, -1.6f}, {200, 100}, {248, 904, 200, 100}},
        {"past the left edge", {-1.6f, -1.6f}, {200, 100}, {0, 904, 200, 100}},
        {"past the right edge", {7.6f, -1.6f}, {200, 100}, {880, 904, 200, 100}},
        {"above the top", {1.2f, 8.3f}, {200, 100}, {248, 0, 200, 100}},
        {"below the bottom", {1.2f, -10.4f}, {200, 100}, {248, 1820, 200, 100}},
        {"off a corner", {-20, 30}, {200, 100}, {0, 0, 200, 100}},
        {"wider than the output: centred", {1.2f, -1.6f}, {1300, 100}, {-110, 904, 1300, 100}},
    };
    ui->setOutputSize(1080, 1920);
    auto* anchor = t.object("Canvas/Label").getComponent<core::UIWorldAnchor>();
    auto* rect = t.object("Canvas/Label").getComponent<core::UIRect>();
    anchor->keepOnScreen = true;
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        t.object("Marker").setPosition({c.marker.x, c.marker.y, 0});
        rect->size = c.size;
        EXPECT_TRUE(rectNear(rectOf("Canvas/Label"), c.expected, 0.1f));
    }
    // The same inside a parent that doubles it and a 21:9 output: still whole and on screen.
    t.loadScene(R"({"objects": [
      {"name": "Main Camera", "tag": "MainCamera", "position": [3, -0.5, -10],
       "components": [{"type": "Camera", "orthographicSize": 9}]},
      {"name": "Marker", "position": [-30, -1.6, 0]},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Panel", "scale": [2, 2, 1], "components": [{"type": "UIRect", "offset": [300, 0], "size": [10, 10]}],
         "children": [{"name": "Label", "components": [{"type": "UIRect", "size": [100, 50]},
                                                        {"type": "UIWorldAnchor", "target": "Marker", "keepOnScreen": true}]}]}
      ]}
    ]})");
    ui->setOutputSize(2560, 1080);
    const Rect kept = rectOf("Canvas/Panel/Label");
    EXPECT_TRUE(rectNear(kept, {0, 1080 / 2.0f + 1.1f * 60 - 50 * 1.154701f, 200 * 1.154701f, 100 * 1.154701f}, 0.1f))
        << "against the left edge, at the marker's height";
}

// The box of pixels near `colour`; empty when there are none.
Rect boxOf(const core::Image& image, core::Rgba8 colour) {
    int x0 = image.width(), y0 = image.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const core::Rgba8 p = image.at(x, y);
            if (std::abs(p.r - colour.r) > 8 || std::abs(p.g - colour.g) > 8 || std::abs(p.b - colour.b) > 8) continue;
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    if (x1 < 0) return {};
    return {static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1 - x0 + 1), static_cast<float>(y1 - y0 + 1)};
}

// Drawn through the real frame: a red world square at a point and a green
// UI square pinned to it, each drawn alone, have the same middle.
TEST(WorldAnchorDrawn, TheElementIsDrawnOverTheSpriteAtItsPointOnEveryShape) {
    const struct {
        int width, height;
    } shapes[] = {{270, 480}, {270, 600}, {480, 270}, {640, 270}, {256, 192}};
    for (const auto& s : shapes) {
        SCOPED_TRACE(::testing::Message() << s.width << "x" << s.height);
        TestEngine t;
        core::installRendering(t.engine(), core::RenderDevice::createOffscreen(s.width, s.height, t->log()));
        core::installUi(t.engine());
        t.loadScene(R"({"objects": [
          {"name": "Main Camera", "tag": "MainCamera", "position": [3, -0.5, -10],
           "components": [{"type": "Camera", "orthographicSize": 9, "backgroundColor": [0, 0, 0, 1]}]},
          {"name": "Marker", "position": [1.2, -1.6, 0],
           "components": [{"type": "SpriteRenderer", "shape": "Rect", "size": [1, 1], "color": [1, 0, 0, 1]}]},
          {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
            {"name": "Pin", "components": [
              {"type": "UIRect", "anchorMin": [0, 0], "anchorMax": [0, 0], "size": [120, 120]},
              {"type": "UIImage", "color": [0, 1, 0, 1]},
              {"type": "UIWorldAnchor", "target": "Marker"}]}
          ]}
        ]})");
        t.step();
        auto& render = *t->system<core::RenderSystem>();
        core::SceneObject& pin = t.object("Canvas/Pin");
        pin.setActive(false);
        render.render();
        const Rect sprite = boxOf(render.device().readPixels(), {255, 0, 0, 255});
        pin.setActive(true);
        t.object("Marker").getComponent<core::SpriteRenderer>()->setEnabled(false);
        render.render();
        const Rect pinned = boxOf(render.device().readPixels(), {0, 255, 0, 255});
        ASSERT_FALSE(sprite.empty());
        ASSERT_FALSE(pinned.empty());
        EXPECT_NEAR(pinned.center().x, sprite.center().x, 1.0f) << show(pinned) << " over " << show(sprite);
        EXPECT_NEAR(pinned.center().y, sprite.center().y, 1.0f) << show(pinned) << " over " << show(sprite);
    }
}

}  // namespace
