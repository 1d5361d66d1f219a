// What the UI puts on screen: fills, shapes, Chinese text, drawing order, and
// the way it reaches the screen through the RenderSystem.
#include <gtest/gtest.h>

#include <string>

#include "core/render/image.h"
#include "core/render/render_device.h"
#include "core/render/render_module.h"
#include "core/render/render_system.h"
#include "core/ui/ui_image.h"
#include "core/ui/ui_module.h"
#include "core/ui/ui_rect.h"
#include "core/ui/ui_system.h"
#include "core/ui/ui_text.h"
#include "support/test_engine.h"

namespace {

using core::Rgba8;
using testing_support::TestEngine;

// Channels run from 0 to 255, while scene data gives colours from 0 to 1. This is also the
// background drawn() clears to, so black in a check means that nothing was painted there.
constexpr Rgba8 black{0, 0, 0, 255};
constexpr Rgba8 red{255, 0, 0, 255};
constexpr Rgba8 green{0, 255, 0, 255};
constexpr Rgba8 blue{0, 0, 255, 255};
constexpr Rgba8 yellow{255, 255, 0, 255};
constexpr Rgba8 white{255, 255, 255, 255};

// Writes the channels as numbers for failure messages.
std::string describe(Rgba8 c) {
    return "rgba(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
           std::to_string(c.a) + ")";
}

::testing::AssertionResult pixelIs(const core::Image& image, int x, int y, Rgba8 expected) {
    const Rgba8 got = image.at(x, y);
    // Allows 3 steps per channel for rounding in blending and read-back: 125..131 passes for 128.
    // Alpha is not compared, so a wrong alpha in the target goes unnoticed.
    const auto near = [](int a, int b) { return std::abs(a - b) <= 3; };
    if (near(got.r, expected.r) && near(got.g, expected.g) && near(got.b, expected.b))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << "," << y << "): expected " << describe(expected)
                                         << ", got " << describe(got);
}

// Counts pixels in x0..x1-1 and y0..y1-1 whose red is above 128. Red alone is enough for white
// text on black; an empty range gives 0.
int brightPixels(const core::Image& image, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (image.at(x, y).r > 128) ++n;
    return n;
}

// Gives each test an engine with the UI installed but no scene; a test loads its own and calls
// drawn() to get the picture.
class UiDraw : public ::testing::Test {
protected:
    UiDraw() { core::installUi(t.engine()); }

    // The picture of the UI on a 540 x 960 output: half the reference size, so one logical unit is half a pixel.
    core::Image drawn() {
        auto device = core::RenderDevice::createOffscreen(540, 960, t->log());
        // Without a device the result is an empty image.
        if (!device) return {};
        device->clear({0, 0, 0, 1});
        // Draws the UI straight to the device, without a step or the RenderSystem. Each call makes
        // a new device, so nothing from an earlier picture can show through.
        t->system<core::UiSystem>()->draw(*device);
        return device->readPixels();
    }

    TestEngine t;
};

TEST_F(UiDraw, FillsShapesAndChineseTextLandWhereTheirRectanglesAre) {
    t.loadScene(R"({"objects": [
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Bar", "components": [
          {"type": "UIRect", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "pivot": [0.5, 1], "offset": [0, -100], "size": [800, 100]},
          {"type": "UIImage", "color": [1, 1, 0], "materialColor": [1, 0, 1], "fillMethod": "Horizontal", "fillAmount": 0.5}]},
        {"name": "Overfull", "components": [
          {"type": "UIRect", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "pivot": [0.5, 1], "offset": [0, -250], "size": [800, 100]},
          {"type": "UIImage", "color": [0, 0, 1], "fillMethod": "Horizontal", "fillAmount": 1.7}]},
        {"name": "Pie", "components": [
          {"type": "UIRect", "size": [400, 400]},
          {"type": "UIImage", "color": [0, 1, 0], "fillMethod": "Radial360", "fillAmount": 0.25}]},
        {"name": "Dial", "components": [
          {"type": "UIRect", "offset": [260, 420], "size": [240, 240]},
          {"type": "UIImage", "color": [1, 1, 0], "shape": "RoundedRect", "cornerRadius": 40,
           "fillMethod": "Radial360", "fillAmount": 0.6}]},
        {"name": "Dot", "components": [
          {"type": "UIRect", "offset": [0, -400], "size": [200, 200]},
          {"type": "UIImage", "shape": "Circle"}]},
        {"name": "Score", "components": [
          {"type": "UIRect", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "pivot": [0.5, 0], "offset": [0, 100], "size": [1000, 120]},
          {"type": "UIText", "text": "分数 123", "fontSize": 60, "alignment": "Left"}]},
        {"name": "Hidden", "active": false, "components": [
          {"type": "UIRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
          {"type": "UIImage", "color": [1, 0, 1]}]},
        {"name": "Switched off", "components": [
          {"type": "UIRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
          {"type": "UIImage", "color": [1, 0, 1]}]}
      ]}
    ]})");
    // Like Hidden, this object is a full-screen magenta sheet late in the tree. If either were
    // drawn it would cover everything, so each check below also proves that both stay out.
    t.object("Canvas/Switched off").getComponent<core::UIImage>()->setEnabled(false);
    const core::Image image = drawn();
    ASSERT_FALSE(image.empty());

    // Bar: pixels x 70..470, y 50..100; half filled from the left, yellow x magenta = red.
    EXPECT_TRUE(pixelIs(image, 80, 75, red));
    // The bar is 400 pixels wide from x 70, so half of it ends at x 270. The points at 260 and 280
    // hold that edge to within 10 pixels.
    EXPECT_TRUE(pixelIs(image, 260, 75, red));
    EXPECT_TRUE(pixelIs(image, 280, 75, black)) << "the unfilled half stays empty";
    EXPECT_TRUE(pixelIs(image, 460, 75, black));
    // A ratio above 1 shows the whole bar.
    EXPECT_TRUE(pixelIs(image, 460, 150, blue));

    // Pie: x 170..370, y 380..580; a quarter sweeps from twelve o'clock to three.
    EXPECT_TRUE(pixelIs(image, 320, 430, green));
    // 5 pixels right of the centre (270, 480) and 90 above it, about 3 degrees past twelve
    // o'clock, so the sweep has to start right at the top.
    EXPECT_TRUE(pixelIs(image, 275, 390, green));
    EXPECT_TRUE(pixelIs(image, 220, 430, black));
    // 50 right and 50 below the centre is 135 degrees, past the quarter's end at 90. Together with
    // the points on the left, each of the other three quarters is checked once.
    EXPECT_TRUE(pixelIs(image, 320, 530, black));
    EXPECT_TRUE(pixelIs(image, 220, 530, black));

    // Dial: x 340..460, y 210..330, corners rounded by 20 pixels; 0.6 sweeps past six o'clock to 216 degrees.
    EXPECT_TRUE(pixelIs(image, 440, 270, yellow));
    // The corner's arc is centred on (440, 310) with radius 20. This point is 8 off on both axes,
    // about 11 pixels away, so it is filled.
    EXPECT_TRUE(pixelIs(image, 448, 318, yellow)) << "inside the rounded corner";
    // 18 off on both axes is about 25 pixels from the arc's centre, beyond the radius of 20 though
    // still within the box. Its angle, 135 degrees, is inside the sweep, so only the rounding can
    // leave it black.
    EXPECT_TRUE(pixelIs(image, 458, 328, black)) << "the rounded-off corner";
    // From the centre (400, 270) this is 14 left and 38 down, which is 20 degrees past six
    // o'clock. With the 250-degree point below, it brackets the end of the sweep at 0.6 x 360 =
    // 216.
    EXPECT_TRUE(pixelIs(image, 386, 308, yellow)) << "200 degrees";
    EXPECT_TRUE(pixelIs(image, 362, 284, black)) << "250 degrees";
    EXPECT_TRUE(pixelIs(image, 370, 240, black)) << "the last quarter";

    // Dot: a circle of 100 pixels about (270, 680): its centre is filled, its box's corner is not.
    EXPECT_TRUE(pixelIs(image, 270, 680, white));
    // 46 pixels from the centre on both axes is about 65 away, outside the radius of 50 but inside
    // the box x 220..320, y 630..730. A plain square would paint it.
    EXPECT_TRUE(pixelIs(image, 224, 634, black));

    // Score: rectangle x 20..520, y 850..910; 30-pixel glyphs start at its left edge.
    auto* score = t.object("Canvas/Score").getComponent<core::UIText>();
    // Read after drawn(), so the rectangle and the text's box are both in pixels of the 540 x 960
    // picture.
    const core::Rect rect = score->object().getComponent<core::UIRect>()->screenRect();
    const core::Rect box = score->drawnBox();
    // Left alignment puts the text at the rectangle's edge; centred, it would begin far to the
    // right in a box 500 pixels wide.
    EXPECT_NEAR(box.x, rect.x, 1.0f);
    EXPECT_GE(box.y, rect.y);
    EXPECT_LE(box.y + box.h, rect.y + rect.h);
    EXPECT_NEAR(box.h, 30, 12) << "drawn at the real pixel size: 60 units at half a pixel each";
    // Two glyphs of 30 pixels from x 20 take up x 20..80, so this strip holds only the Chinese
    // part. A font without these characters could still draw the digits, which is why those are
    // counted apart.
    EXPECT_GT(brightPixels(image, 20, 850, 80, 910), 60) << "the two Chinese glyphs are drawn";
    EXPECT_GT(brightPixels(image, 80, 850, static_cast<int>(box.x + box.w), 910), 20) << "and the digits after them";
    // Starts 2 pixels past the box, so a softened edge does not count, and runs to the rectangle's
    // right end at 520.
    EXPECT_EQ(brightPixels(image, static_cast<int>(box.x + box.w) + 2, 850, 520, 910), 0)
        << "nothing past the text's box";
}

TEST_F(UiDraw, PictureIsTintedAndFilledLikeAPlainShape) {
    t.loadScene(R"({"objects": [
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Gauge", "components": [{"type": "UIRect", "size": [400, 400]},
                                         {"type": "UIImage", "color": [0, 1, 1], "materialColor": [0, 1, 0],
                                          "fillMethod": "Vertical", "fillAmount": 0.5}]}
      ]}
    ]})");
    auto* gauge = t.object("Canvas/Gauge").getComponent<core::UIImage>();
    // A plain white picture shows the tint unchanged: white times color (0, 1, 1) times
    // materialColor (0, 1, 0) is green, so both factors have to be applied.
    gauge->setSprite(core::Sprite::fromImage(core::Image(8, 8, {255, 255, 255, 255}), 100, "white"));
    const core::Image image = drawn();
    // x 170..370, y 380..580: the bottom half shows the picture, tinted green.
    EXPECT_TRUE(pixelIs(image, 270, 560, green));
    // The fill rises from the bottom to y 480, half of 380..580, so this point in the upper half
    // stays empty.
    EXPECT_TRUE(pixelIs(image, 270, 400, black));

    // Set on the live component; the next drawn() has to pick it up without the scene being loaded
    // again.
    gauge->setAnimatedAlpha(0);
    EXPECT_TRUE(pixelIs(drawn(), 270, 560, black)) << "faded out by animation";
}

TEST_F(UiDraw, HigherSortOrderAndLaterTreeNodesDrawOnTop) {
    t.loadScene(R"({"objects": [
      {"name": "Front", "components": [{"type": "Canvas", "sortOrder": 2}], "children": [
        {"name": "Red", "components": [{"type": "UIRect", "size": [100, 100]}, {"type": "UIImage", "color": [1, 0, 0]}]}
      ]},
      {"name": "Back", "components": [{"type": "Canvas", "sortOrder": 1}], "children": [
        {"name": "Ground", "components": [{"type": "UIRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
                                          {"type": "UIImage", "color": [0, 1, 0]}]},
        {"name": "Blue", "components": [{"type": "UIRect", "size": [400, 400]}, {"type": "UIImage", "color": [0, 0, 1]}],
         "children": [{"name": "Child", "components": [{"type": "UIRect", "anchorMin": [0, 1], "anchorMax": [0, 1],
                                                        "pivot": [0, 1], "size": [100, 100]},
                                                       {"type": "UIImage", "color": [1, 1, 1]}]}]},
        {"name": "Yellow", "components": [{"type": "UIRect", "offset": [200, 0], "size": [200, 200]},
                                          {"type": "UIImage", "color": [1, 1, 0]}]}
      ]}
    ]})");
    const core::Image image = drawn();
    ASSERT_FALSE(image.empty());
    // Red covers x 245..295 and y 455..505 here, on top of Ground and Blue, which both reach this
    // point from the lower canvas.
    EXPECT_TRUE(pixelIs(image, 270, 480, red)) << "the canvas with the higher sortOrder is on top, though loaded first";
    EXPECT_TRUE(pixelIs(image, 5, 5, green));
    EXPECT_TRUE(pixelIs(image, 200, 520, blue));
    // Child sits in the top-left corner of Blue, x 170..220 and y 380..430, so this point lies in
    // both.
    EXPECT_TRUE(pixelIs(image, 180, 390, white)) << "a child draws over its parent";
    // Yellow covers x 320..420 and y 430..530, and Blue ends at x 370. The point at x 360 is in
    // the overlap, so it shows the order and not just that Yellow is drawn.
    EXPECT_TRUE(pixelIs(image, 360, 470, yellow)) << "a later sibling draws over an earlier one";
}

TEST_F(UiDraw, PressedButtonTintsItsImage) {
    t.loadScene(R"({"objects": [
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Button", "components": [{"type": "UIRect", "size": [400, 400]}, {"type": "UIImage", "color": [1, 1, 0]},
                                          {"type": "UIButton", "pressedColor": [0.5, 0.5, 0.5]}]}
      ]}
    ]})");
    auto* ui = t->system<core::UiSystem>();
    // Has to match the size drawn() renders at, so that a pointer position and a pixel position
    // mean the same place.
    ui->setOutputSize(540, 960);
    EXPECT_TRUE(pixelIs(drawn(), 270, 480, yellow));
    // Must succeed for the next check to mean anything, so a failure stops the test. The pointer
    // stays down while the picture is taken.
    ASSERT_TRUE(ui->pointerDown(0, {270, 480}));
    // Yellow times pressedColor 0.5 gives half of 255 in red and green, about 128, and blue stays
    // 0.
    EXPECT_TRUE(pixelIs(drawn(), 270, 480, {128, 128, 0, 255}));
    // The button covers x 170..370 and y 380..580, so (5, 5) is well off it while the pointer is
    // still down.
    ui->pointerMove(0, {5, 5});
    EXPECT_TRUE(pixelIs(drawn(), 270, 480, yellow)) << "a press dragged off the button shows it released";
    ui->pointerUp(0, {5, 5});
}

// Scene data sets a caption's rim in logical units: on this half-size output
// 6 units are 3 pixels, and a rim too thin for a whole pixel still gets one.
TEST_F(UiDraw, ACaptionsOutlineComesFromItsSettingsScaledToTheOutput) {
    t.loadScene(R"({"objects": [
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Cloud", "components": [
          {"type": "UIRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
          {"type": "UIImage", "color": [0.95, 0.85, 0.88]}]},
        {"name": "Plain", "components": [
          {"type": "UIRect", "offset": [0, 600], "size": [1000, 200]},
          {"type": "UIText", "text": "LEAP", "fontSize": 120, "color": [1, 1, 1]}]},
        {"name": "Rimmed", "components": [
          {"type": "UIRect", "offset": [0, 200], "size": [1000, 200]},
          {"type": "UIText", "text": "LEAP", "fontSize": 120, "color": [1, 1, 1],
           "outlineWidth": 6, "outlineColor": [0.1, 0.1, 0.2, 1]}]},
        {"name": "Thin", "components": [
          {"type": "UIRect", "offset": [0, -200], "size": [1000, 200]},
          {"type": "UIText", "text": "LEAP", "fontSize": 120, "color": [1, 1, 1],
           "outlineWidth": 0.5, "outlineColor": [0.1, 0.1, 0.2, 1]}]}
      ]}
    ]})");
    const core::Image image = drawn();
    ASSERT_FALSE(image.empty());
    const struct {
        const char* name;
        // Expected width after scaling. Thin's 0.5 units come to 0.25 pixels, which would vanish
        // without the minimum of one.
        int rim;  // pixels
    } cases[] = {{"Plain", 0}, {"Rimmed", 3}, {"Thin", 1}};
    for (const auto& c : cases) {
        // Read after drawn(), since the scan below needs the place where the text landed in this
        // picture.
        const core::Rect box = t.object(std::string("Canvas/") + c.name).getComponent<core::UIText>()->drawnBox();
        ASSERT_GT(box.w, 0) << c.name;
        // Dark pixels to the left of the first glyph's stem, row by row through its middle.
        const int x0 = static_cast<int>(box.x) - 6, y = static_cast<int>(box.y + box.h / 2);
        // -1 means not found yet. The scan starts 6 pixels left of the box, enough to begin
        // outside a 3-pixel rim.
        int firstGlyph = -1, firstDark = -1;
        // Stops at the first glyph pixel, so dark pixels further along, such as the rim inside or
        // after a letter, cannot be taken for the left edge.
        for (int x = x0; x < static_cast<int>(box.x + box.w) && firstGlyph < 0; ++x) {
            const Rgba8 p = image.at(x, y);
            // The backdrop's red is 0.95 x 255, about 242, and the rim's is 0.1 x 255, about 26,
            // so a limit of 90 separates them clearly.
            if (firstDark < 0 && p.r < 90) firstDark = x;
            // Asks for nearly pure white in all three channels. The pink backdrop, at most 242,
            // and softened edge pixels both fall short, so the glyph begins at its first solid
            // column.
            if (p.r > 250 && p.g > 250 && p.b > 250) firstGlyph = x;
        }
        ASSERT_GE(firstGlyph, 0) << c.name << ": the glyph is drawn";
        // Without an outline, an edge pixel is a blend of white and the pale backdrop and never
        // gets as dark as 90.
        if (c.rim == 0) {
            EXPECT_EQ(firstDark, -1) << c.name << ": no rim";
        } else {
            ASSERT_GE(firstDark, 0) << c.name << ": a dark rim left of the glyph";
            // The distance from the first dark column to the first solid white one is the rim's
            // width; one pixel either way allows for a blended column between them.
            EXPECT_NEAR(firstGlyph - firstDark, c.rim, 1) << c.name;
        }
    }
}

TEST_F(UiDraw, DrawsOverTheWorldThroughTheRenderSystem) {
    // The fixture has already installed the UI, so here rendering arrives after it. The UI still
    // has to find its way into the RenderSystem's frame.
    core::installRendering(t.engine(), core::RenderDevice::createOffscreen(540, 960, t->log()));
    core::installUi(t.engine());  // a second call changes nothing: drawn once
    t.loadScene(R"({"objects": [
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Badge", "components": [{"type": "UIRect", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1],
                                          "size": [200, 200]},
                                         {"type": "UIImage", "color": [1, 0, 0, 0.5]}]}
      ]}
    ]})");
    // This test does not call drawn(): the step itself has to produce the frame, and it needs
    // rendering switched on for that.
    t->setRendering(true);
    t.step();
    auto* ui = t->system<core::UiSystem>();
    // No setOutputSize call comes before this, so the size can only have come from the device.
    EXPECT_EQ(ui->outputSize(), (core::PixelSize{540, 960})) << "the output follows the render device";
    const core::Image image = t->system<core::RenderSystem>()->device().readPixels();
    // The badge is 100 pixels square in the top-right corner, x 440..540 and y 0..100, and this
    // point is well inside it.
    const Rgba8 corner = image.at(535, 5);
    // Half-transparent red over black gives about 128. Drawn twice it would be about 191, above
    // the upper limit of 168, so the tolerance still catches a doubled draw.
    EXPECT_NEAR(corner.r, 128, 40) << describe(corner) << ": half-transparent red, drawn once over the world";
    // Compared with a pixel of the same row at the far left instead of a fixed colour, so the
    // check does not depend on what the world paints behind the UI.
    EXPECT_TRUE(pixelIs(image, 535, 150, image.at(5, 150))) << "nothing below the badge";
}

}  // namespace
