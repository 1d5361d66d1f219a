// Canvas scaling and anchored layout: where elements land on outputs of every
// shape, how scale and nesting carry over, and that a resize takes effect at once.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "core/render/render_device.h"
#include "core/ui/canvas.h"
#include "core/ui/ui_horizontal_layout.h"
#include "core/ui/ui_module.h"
#include "core/ui/ui_rect.h"
#include "core/ui/ui_system.h"
#include "core/ui/ui_test_support.h"
#include "support/test_engine.h"

namespace {

using core::Rect;
using testing_support::TestEngine;

using ui_testing::rectNear;
using ui_testing::show;

// A badge in the top-right corner, 40 units from the right and 60 from the top,
// and a backdrop stretched over the whole canvas.
constexpr const char* cornerScene = R"({"objects": [
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Backdrop", "components": [{"type": "UIRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]}]},
    {"name": "Badge", "components": [{"type": "UIRect", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1],
                                      "offset": [-40, -60], "size": [200, 200]}]}
  ]}
]})";

class UiLayout : public ::testing::Test {
protected:
    UiLayout() {
        core::installUi(t.engine());
        ui = t->system<core::UiSystem>();
    }
    Rect rectOf(const char* path) { return t.object(path).getComponent<core::UIRect>()->screenRect(); }

    TestEngine t;
    core::UiSystem* ui = nullptr;
};

struct OutputCase {
    int width, height;
    float factor;  // the geometric mean of the width and height ratios to 1080 x 1920
};

TEST_F(UiLayout, CornerBadgeKeepsItsPlaceAndShapeOnEveryOutput) {
    t.loadScene(cornerScene);
    const OutputCase cases[] = {
        {1080, 1920, 1.0f},       // the reference itself
        {1920, 1080, 1.0f},       // landscape 16:9: the ratios cancel out
        {1440, 3200, 1.490712f},  // portrait 20:9
        {1024, 768, 0.615840f},   // 4:3 landscape
        {2560, 1080, 1.154701f},  // 21:9 landscape
    };
    for (const OutputCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
        ui->setOutputSize(c.width, c.height);
        const float w = static_cast<float>(c.width), h = static_cast<float>(c.height);
        const float f = c.factor;
        EXPECT_NEAR(t.object("Canvas").getComponent<core::Canvas>()->scaleFactor(), f, 1e-4f);

        const Rect badge = rectOf("Canvas/Badge");
        EXPECT_TRUE(rectNear(badge, {w - 240 * f, 60 * f, 200 * f, 200 * f}, 0.01f * f + 0.01f));
        EXPECT_NEAR(badge.w, badge.h, 1e-3f) << "a square stays square";
        EXPECT_GE(badge.x, 0);
        EXPECT_LE(badge.x + badge.w, w) << "nothing is cut off on the right";
        EXPECT_GE(badge.y, 0);

        // The canvas fills the output exactly: no bars, whatever the aspect ratio.
        EXPECT_TRUE(rectNear(rectOf("Canvas/Backdrop"), {0, 0, w, h}, 0.01f));
    }
}

TEST_F(UiLayout, MatchWidthOrHeightPicksWhichSideTheScaleFollows) {
    t.loadScene(cornerScene);
    auto* canvas = t.object("Canvas").getComponent<core::Canvas>();
    ui->setOutputSize(1440, 3200);
    const struct {
        float match, factor;
    } cases[] = {{0.0f, 1440.0f / 1080}, {1.0f, 3200.0f / 1920}, {-3.0f, 1440.0f / 1080}, {7.0f, 3200.0f / 1920}};
    for (const auto& c : cases) {
        canvas->matchWidthOrHeight = c.match;
        EXPECT_NEAR(canvas->scaleFactor(), c.factor, 1e-4f) << "match " << c.match;
        EXPECT_NEAR(canvas->logicalSize().x, 1440 / c.factor, 0.01f) << "match " << c.match;
    }
}

TEST_F(UiLayout, DegenerateOutputOrReferenceLaysOutNothingAndDoesNotDivideByZero) {
    t.loadScene(cornerScene);
    ui->setOutputSize(0, 1920);
    EXPECT_TRUE(rectOf("Canvas/Badge").empty());
    ui->setOutputSize(800, 600);
    auto* canvas = t.object("Canvas").getComponent<core::Canvas>();
    canvas->referenceSize = {0, 1920};
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 1) << "a reference without area falls back to the output itself";
    EXPECT_TRUE(rectNear(rectOf("Canvas/Badge"), {800 - 240, 60, 200, 200}));
}

TEST_F(UiLayout, LocalScaleGrowsAboutThePivotAndCarriesTheChildren) {
    t.loadScene(R"({"objects": [
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Panel", "scale": [2, 2, 1],
         "components": [{"type": "UIRect", "offset": [0, 100], "size": [400, 200]}],
         "children": [
           {"name": "Corner", "components": [{"type": "UIRect", "anchorMin": [0, 1], "anchorMax": [0, 1],
                                              "pivot": [0, 1], "offset": [10, -10], "size": [50, 50]}]},
           {"name": "Group", "children": [
             {"name": "Fill", "components": [{"type": "UIRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [-40, -40]}]}
           ]}
         ]}
      ]}
    ]})");
    ui->setOutputSize(1080, 1920);
    // Unscaled the panel spans x 340..740, y (from the top) 760..960; doubled about its centre (540, 860).
    EXPECT_TRUE(rectNear(rectOf("Canvas/Panel"), {140, 660, 800, 400}));
    EXPECT_TRUE(rectNear(rectOf("Canvas/Panel/Corner"), {140 + 20, 660 + 20, 100, 100}))
        << "the child is laid out in the parent's units, then scaled with it";
    // An object without a UIRect passes its parent's rectangle through.
    EXPECT_TRUE(rectNear(rectOf("Canvas/Panel/Group/Fill"), {140 + 40, 660 + 40, 800 - 80, 400 - 80}));

    // A pulse on the child alone keeps its pivot (its top-left corner) in place.
    t.object("Canvas/Panel/Corner").setLocalScale({1.5f, 1.5f, 1});
    EXPECT_TRUE(rectNear(rectOf("Canvas/Panel/Corner"), {160, 680, 150, 150}));
}

TEST_F(UiLayout, ElementOutsideAnyActiveCanvasHasNoRectangle) {
    t.loadScene(R"({"objects": [
      {"name": "Loose", "components": [{"type": "UIRect"}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [{"name": "In", "components": [{"type": "UIRect"}]}]}
    ]})");
    EXPECT_TRUE(rectOf("Loose").empty());
    EXPECT_FALSE(rectOf("Canvas/In").empty());
    t.object("Canvas").getComponent<core::Canvas>()->setEnabled(false);
    EXPECT_TRUE(rectOf("Canvas/In").empty()) << "a disabled canvas lays nothing out";
}

TEST_F(UiLayout, ResizingTheOutputReLaysOutAtOnce) {
    t.loadScene(cornerScene);
    ui->setOutputSize(1080, 1920);
    t.step();
    EXPECT_TRUE(rectNear(rectOf("Canvas/Badge"), {840, 60, 200, 200}));
    ui->setOutputSize(1920, 1080);  // no frame in between
    EXPECT_TRUE(rectNear(rectOf("Canvas/Badge"), {1680, 60, 200, 200}));

    // Drawing onto a device adopts the device's size before laying out.
    auto device = core::RenderDevice::createOffscreen(540, 960, t->log());
    ASSERT_NE(device, nullptr);
    ui->draw(*device);
    EXPECT_EQ(ui->outputSize(), (core::PixelSize{540, 960}));
    EXPECT_TRUE(rectNear(rectOf("Canvas/Badge"), {420, 30, 100, 100}));
}

TEST_F(UiLayout, AnimatedOffsetMovesTheAnchoredPosition) {
    t.loadScene(cornerScene);
    ui->setOutputSize(1080, 1920);
    auto* badge = t.object("Canvas/Badge").getComponent<core::UIRect>();
    core::AnimatedOffset& animated = *badge;
    EXPECT_EQ(animated.animatedOffset(), (core::Vec2{-40, -60}));
    animated.setAnimatedOffset({-40, -160});
    EXPECT_TRUE(rectNear(badge->screenRect(), {840, 160, 200, 200})) << "offset y is up: -160 is lower on screen";
}

// A row of buttons centred with 50 units between edges: a switched-off one
// leaves no gap, and a stretched child is not the row's to move.
TEST_F(UiLayout, HorizontalLayoutCentresTheShownChildrenAndClosesGaps) {
    t.loadScene(R"({"objects": [
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Bar", "components": [{"type": "UIRect", "size": [1000, 160]}, {"type": "UIHorizontalLayout", "spacing": 50}],
         "children": [
          {"name": "A", "components": [{"type": "UIRect", "size": [150, 150]}]},
          {"name": "B", "components": [{"type": "UIRect", "size": [150, 150], "offset": [999, 7]}]},
          {"name": "Wide", "components": [{"type": "UIRect", "size": [300, 130], "pivot": [0, 0.5]}]},
          {"name": "Stretched", "components": [{"type": "UIRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "offset": [3, 0]}]}
        ]}
      ]}
    ]})");
    t.step();
    const auto x = [&](const char* name) { return t.object("Canvas/Bar").find(name)->getComponent<core::UIRect>(); };
    // 150 + 150 + 300 + 2 x 50 = 700 wide, from -350.
    EXPECT_FLOAT_EQ(x("A")->offset.x, -275);
    EXPECT_FLOAT_EQ(x("B")->offset.x, -75);
    EXPECT_FLOAT_EQ(x("B")->offset.y, 7) << "only the row's x is the layout's";
    EXPECT_FLOAT_EQ(x("Wide")->offset.x, 50) << "placed by its own pivot, its left edge";
    EXPECT_FLOAT_EQ(x("Stretched")->offset.x, 3);

    t.object("Canvas/Bar").find("Wide")->setActive(false);
    t.step();
    EXPECT_FLOAT_EQ(x("A")->offset.x, -100);
    EXPECT_FLOAT_EQ(x("B")->offset.x, 100);
}

// Members named by path line up where they stand in the tree (siblings that
// recordings and game code find by their paths), in list order; the
// element's own children are then not the row's.
TEST_F(UiLayout, HorizontalLayoutWithMembersLinesUpThoseInListOrder) {
    t.loadScene(R"({"objects": [
      {"name": "Canvas", "components": [{"type": "Canvas"},
         {"type": "UIHorizontalLayout", "spacing": 20, "members": ["Canvas/Right", "Canvas/Middle", "Canvas/Left"]}],
       "children": [
        {"name": "Left", "components": [{"type": "UIRect", "size": [150, 150]}]},
        {"name": "Middle", "components": [{"type": "UIRect", "size": [400, 150]}]},
        {"name": "Right", "components": [{"type": "UIRect", "size": [150, 150]}]},
        {"name": "Title", "components": [{"type": "UIRect", "size": [700, 100], "offset": [5, 300]}]}
      ]}
    ]})");
    t.step();
    const auto x = [&](const char* name) { return t.object("Canvas").find(name)->getComponent<core::UIRect>()->offset.x; };
    // 150 + 400 + 150 + 2 x 20 = 740 wide, from -370, in the members' order.
    EXPECT_FLOAT_EQ(x("Right"), -295);
    EXPECT_FLOAT_EQ(x("Middle"), 0);
    EXPECT_FLOAT_EQ(x("Left"), 295);
    EXPECT_FLOAT_EQ(x("Title"), 5) << "not a member";

    t.object("Canvas").find("Middle")->setActive(false);
    t.step();
    EXPECT_FLOAT_EQ(x("Right"), -85) << "a hidden member leaves no gap";
    EXPECT_FLOAT_EQ(x("Left"), 85);
}

}  // namespace
