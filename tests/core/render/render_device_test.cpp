// The render device drawn offscreen and checked pixel by pixel against the
// colours each call must leave, with a small tolerance for rasterisation.
#include "core/render/render_device.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include "core/render/font.h"
#include "core/render/texture.h"
#include "render_test_support.h"

namespace core {
namespace {

using testing::black;
using testing::blue;
using testing::green;
using testing::pixelNear;
using testing::red;
using testing::white;

Image solid(int w, int h, Rgba8 colour) { return Image(w, h, colour); }

// Red and blue halves, side by side or one above the other: shows which
// part of a texture landed where.
Image redThenBlue(bool stacked = false) {
    // The halves meet at index 8 of 16, so half a fill or half a source rectangle falls exactly on
    // the colour change.
    Image image(16, 16, red);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if ((stacked ? y : x) >= 8) image.set(x, y, blue);
    return image;
}

// Each test gets its own 200 by 120 device, already cleared to opaque black. That clear counts as
// a draw call, which matters to tests that read stats(), and tests drawing several pictures have
// to clear again between them.
class RenderDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        device = RenderDevice::createOffscreen(200, 120, log);
        ASSERT_NE(device, nullptr) << "offscreen device failed: "
                                   << (log.lines().empty() ? "" : log.lines().back().text);
        device->clear({0, 0, 0, 1});
    }

    // Declared before the device so that it is destroyed after it: the device still reports to
    // this log long after creation, as the tests on refused textures show.
    testing::QuietLog log;
    std::unique_ptr<RenderDevice> device;
};

TEST_F(RenderDeviceTest, SmallPictureHasEachShapeWhereItWasDrawn) {
    device->fillRect({10, 10, 40, 30}, {1, 0, 0, 1});
    device->fillCircle({80, 30}, 20, {0, 1, 0, 1});

    auto whiteTexture = device->createTexture(solid(16, 16, white));
    ASSERT_NE(whiteTexture, nullptr);
    // A white texture takes on exactly the tint, since white times a colour is that colour. The
    // 0.5 green becomes 127.5, hence the 128 expected below.
    device->drawTexture(*whiteTexture, std::nullopt, {120, 10, 32, 32}, 0, {1, 0.5f, 0, 1});
    // Half-transparent blue tint over the red rectangle blends to purple.
    device->drawTexture(*whiteTexture, std::nullopt, {30, 25, 10, 10}, 0, {0, 0, 1, 0.5f});
    auto halves = device->createTexture(redThenBlue());
    ASSERT_NE(halves, nullptr);
    // The fill spans x 10 to 30 of the 40 wide destination. It must cut the image and not squeeze
    // it: a squeezed one would change to blue at x 20, where the probe below expects red.
    device->drawTextureFill(*halves, {10, 60, 40, 40}, 0.5f, FillMode::Horizontal);
    // The centre is (80, 80), so a quarter swept clockwise from the top covers x 80 to 100 and y
    // 60 to 80, the only quadrant that may turn blue.
    device->drawTextureFill(*whiteTexture, {60, 60, 40, 40}, 0.25f, FillMode::Radial360, {0, 0, 1, 1});

    auto font = Font::load(testing::cjkFontPath, log);
    const float textSize = 24;
    const Rect box = device->drawText(font, "分数", {120, 60}, textSize, {1, 1, 0, 1});
    const Image picture = device->readPixels();

    ASSERT_EQ(picture.width(), 200);
    ASSERT_EQ(picture.height(), 120);
    EXPECT_TRUE(pixelNear(picture, 5, 5, black)) << "background";
    EXPECT_TRUE(pixelNear(picture, 20, 15, red)) << "rectangle";
    // The rectangle's last column is x 49; probing at 51 leaves one pixel of slack for
    // rasterisation.
    EXPECT_TRUE(pixelNear(picture, 51, 15, black)) << "right of rectangle";
    EXPECT_TRUE(pixelNear(picture, 35, 30, {128, 0, 128, 255}, 4)) << "tinted half-transparent texture over red";

    EXPECT_TRUE(pixelNear(picture, 80, 30, green)) << "circle centre";
    // 18 pixels below the centre, within the radius of 20.
    EXPECT_TRUE(pixelNear(picture, 80, 48, green)) << "inside circle near its bottom";
    // The offset from the centre is (17, -17), and 17² + 17² = 578 is more than 20² = 400, so the
    // point is outside the circle though inside its 40 by 40 box.
    EXPECT_TRUE(pixelNear(picture, 97, 13, black)) << "corner of circle's box is outside the circle";

    EXPECT_TRUE(pixelNear(picture, 136, 26, {255, 128, 0, 255})) << "tinted texture";

    EXPECT_TRUE(pixelNear(picture, 20, 80, red)) << "left part of half-filled image";
    EXPECT_TRUE(pixelNear(picture, 40, 80, black)) << "right part of half-filled image";

    EXPECT_TRUE(pixelNear(picture, 90, 70, blue)) << "radial quarter: top right";
    EXPECT_TRUE(pixelNear(picture, 70, 70, black)) << "radial quarter: top left";
    EXPECT_TRUE(pixelNear(picture, 90, 90, black)) << "radial quarter: bottom right";

    // Two CJK glyphs are about one em each; missing-glyph boxes are far narrower.
    EXPECT_GE(box.w, 1.8f * textSize) << "text box " << box.w << "x" << box.h;
    EXPECT_GT(box.h, 0);
    // Only pixels within 8 of full yellow in each channel count, so the blended edges of the
    // glyphs are left out and the limit of 40 stands for solid strokes.
    int textPixels = 0;
    for (int y = static_cast<int>(box.y); y < static_cast<int>(box.y + box.h); ++y)
        for (int x = static_cast<int>(box.x); x < static_cast<int>(box.x + box.w); ++x)
            textPixels += testing::near(picture.at(x, y), {255, 255, 0, 255}, 8);
    EXPECT_GT(textPixels, 40) << "pixels in the text colour inside the text box " << box.w << "x" << box.h;
    EXPECT_TRUE(pixelNear(picture, static_cast<int>(box.x + box.w) + 3, static_cast<int>(box.y + box.h / 2), black))
        << "right of the text box";
}

TEST_F(RenderDeviceTest, RadialFillSweepsClockwiseFromTop) {
    auto texture = device->createTexture(solid(8, 8, white));
    ASSERT_NE(texture, nullptr);
    // Quadrant probes of a 40x40 fill at (10,10): top right, bottom right, bottom left, top left.
    const std::array<std::array<int, 2>, 4> probes{{{40, 20}, {40, 40}, {20, 40}, {20, 20}}};
    // Fills outside 0 to 1 are held to that range: 1.5 must look like 1 and -1 like 0.
    const struct {
        float fill;
        int filledQuadrants;
    } cases[] = {{0, 0}, {0.25f, 1}, {0.5f, 2}, {0.75f, 3}, {1, 4}, {1.5f, 4}, {-1, 0}};
    for (const auto& c : cases) {
        device->clear({0, 0, 0, 1});
        device->drawTextureFill(*texture, {10, 10, 40, 40}, c.fill, FillMode::Radial360);
        const Image picture = device->readPixels();
        for (int q = 0; q < 4; ++q) {
            // The probes are listed in the order of the sweep, so a fill of n quarters must reach
            // exactly the first n of them. At 0.5, probes 0 and 1 are white, and 2 and 3 stay
            // black.
            EXPECT_TRUE(pixelNear(picture, probes[q][0], probes[q][1], q < c.filledQuadrants ? white : black))
                << "fill " << c.fill << ", quadrant " << q << " (clockwise from top right)";
        }
    }
}

TEST_F(RenderDeviceTest, VerticalFillKeepsTheBottom) {
    auto texture = device->createTexture(redThenBlue(true));
    ASSERT_NE(texture, nullptr);
    // The destination spans y 10 to 50, so half a fill leaves y 30 to 50. Red at (30, 40) would
    // mean that the image's top had been taken and placed at the bottom.
    device->drawTextureFill(*texture, {10, 10, 40, 40}, 0.5f, FillMode::Vertical);
    const Image picture = device->readPixels();
    EXPECT_TRUE(pixelNear(picture, 30, 20, black)) << "top half stays empty";
    EXPECT_TRUE(pixelNear(picture, 30, 40, blue)) << "bottom half shows the image's bottom";
}

TEST_F(RenderDeviceTest, RotationAndFlipTurnTheTexture) {
    auto texture = device->createTexture(redThenBlue());
    ASSERT_NE(texture, nullptr);
    // Probes around the centre (50,50) of a 40x40 destination.
    const struct {
        float degrees;
        // The flip comes before the rotation, and the last case depends on it. Flipped, the
        // texture has blue on the left, and a clockwise quarter turn brings that to the top.
        // Turning first would put red on top, and a horizontal flip would leave it there.
        Flip flip;
        // A side given as {} has zero alpha and is not probed, because the line where red meets
        // blue runs through that probe point. Unturned, for example, the halves meet at x 50, just
        // where top and bottom are sampled.
        Rgba8 left, right, top, bottom;
    } cases[] = {
        {0, Flip::None, red, blue, {}, {}},
        {0, Flip::Horizontal, blue, red, {}, {}},
        {180, Flip::None, blue, red, {}, {}},
        {90, Flip::None, {}, {}, red, blue},  // clockwise: the left edge goes up
        {-90, Flip::None, {}, {}, blue, red},
        {90, Flip::Horizontal, {}, {}, blue, red},
    };
    for (const auto& c : cases) {
        device->clear({0, 0, 0, 1});
        // The {} is the default tint, which has to leave the texture's colours as they are for the
        // plain red and blue below to match.
        device->drawTexture(*texture, std::nullopt, {30, 30, 40, 40}, c.degrees, {}, c.flip);
        const Image picture = device->readPixels();
        const auto what = ::testing::Message() << c.degrees << " degrees, flip " << static_cast<int>(c.flip);
        if (c.left.a) {
            EXPECT_TRUE(pixelNear(picture, 38, 50, c.left)) << what << ", left";
        }
        if (c.right.a) {
            EXPECT_TRUE(pixelNear(picture, 62, 50, c.right)) << what << ", right";
        }
        if (c.top.a) {
            EXPECT_TRUE(pixelNear(picture, 50, 38, c.top)) << what << ", top";
        }
        if (c.bottom.a) {
            EXPECT_TRUE(pixelNear(picture, 50, 62, c.bottom)) << what << ", bottom";
        }
    }
}

TEST_F(RenderDeviceTest, SourceRectPicksPartOfTheTexture) {
    auto texture = device->createTexture(redThenBlue());
    ASSERT_NE(texture, nullptr);
    // The source is the blue half alone, stretched over x 10 to 30. If the whole texture were
    // drawn instead, the probe at x 12 would be red; the one at 28 checks that the stretch reaches
    // the far side.
    device->drawTexture(*texture, Rect{8, 0, 8, 16}, {10, 10, 20, 20});
    const Image picture = device->readPixels();
    EXPECT_TRUE(pixelNear(picture, 12, 20, blue));
    EXPECT_TRUE(pixelNear(picture, 28, 20, blue));
}

TEST_F(RenderDeviceTest, ConcavePolygonLeavesItsNotchEmptyFromAnyStartInEitherWinding) {
    // An L: the square notch at top right must stay background.
    const std::array<Vec2, 6> outline{{{10, 10}, {30, 10}, {30, 40}, {60, 40}, {60, 60}, {10, 60}}};
    // Two windings times six starting corners make twelve outlines of one shape. A plain fan from
    // the first corner would fail here: from (10, 10), its triangle to (30, 40) and (60, 40)
    // covers the notch point (40, 35).
    for (bool reversed : {false, true}) {
        for (std::size_t start = 0; start < outline.size(); ++start) {
            // Reversing and rotating work in place, so each round starts from a new copy;
            // otherwise the turns would add up and the corner named in the message would be wrong.
            std::array<Vec2, 6> shape = outline;
            if (reversed) std::reverse(shape.begin(), shape.end());
            std::rotate(shape.begin(), shape.begin() + static_cast<std::ptrdiff_t>(start), shape.end());
            device->clear({0, 0, 0, 1});
            device->fillPolygon(shape, {0, 1, 0, 1});
            const Image picture = device->readPixels();
            const auto what = ::testing::Message() << (reversed ? "reversed" : "as given") << ", from corner " << start;
            EXPECT_TRUE(pixelNear(picture, 20, 20, green)) << what << ": upright arm";
            EXPECT_TRUE(pixelNear(picture, 50, 50, green)) << what << ": foot";
            // The two points catch different mistakes. (40, 35) lies inside the convex hull of the
            // L, so it shows a notch that was bridged; (50, 20) lies outside the hull but inside
            // the bounding box, so it shows a box filled whole.
            for (const auto& [x, y] : {std::pair{40, 35}, std::pair{50, 20}}) {
                EXPECT_TRUE(pixelNear(picture, x, y, black)) << what << ": notch";
            }
        }
    }
}

TEST_F(RenderDeviceTest, DegenerateShapesDrawNothing) {
    // None of these shapes has an area: two points, three points on one line, a zero radius, a
    // negative radius and a zero width. All are drawn in white on black, so one check afterwards
    // serves for the lot.
    const std::array<Vec2, 2> segment{{{10, 10}, {50, 50}}};
    const std::array<Vec2, 3> collinear{{{10, 10}, {30, 30}, {50, 50}}};
    device->fillPolygon(segment, {1, 1, 1, 1});
    device->fillPolygon(collinear, {1, 1, 1, 1});
    device->fillCircle({30, 30}, 0, {1, 1, 1, 1});
    device->fillEllipse({30, 30}, {-5, 5}, {1, 1, 1, 1});
    device->fillRect({10, 10, 0, 40}, {1, 1, 1, 1});
    const Image picture = device->readPixels();
    // Steps of 3 hit points on the diagonal that both polygons follow, among them (30, 30), the
    // centre of the circle and the ellipse. ASSERT stops at the first stray pixel and spares up to
    // 400 repeated failures.
    for (int y = 0; y < 60; y += 3)
        for (int x = 0; x < 60; x += 3) ASSERT_TRUE(pixelNear(picture, x, y, black));
}

TEST_F(RenderDeviceTest, ThickLineCoversItsWidthAndThinLineItsPixels) {
    // A width of 6 is centred on the line and covers y 17 to 23: the probes at 18 and 22 lie
    // inside on either side, and the one at 26 is clear of it.
    device->drawLine({10, 20}, {90, 20}, {1, 1, 1, 1}, 6);
    device->drawLine({10, 50}, {90, 50}, {1, 0, 0, 1});
    const Image picture = device->readPixels();
    EXPECT_TRUE(pixelNear(picture, 50, 18, white));
    EXPECT_TRUE(pixelNear(picture, 50, 22, white));
    EXPECT_TRUE(pixelNear(picture, 50, 26, black));
    EXPECT_TRUE(pixelNear(picture, 50, 50, red));
}

TEST_F(RenderDeviceTest, ClipRestrictsDrawingUntilCleared) {
    // The rectangle drawn next is 200 wide, twice the clip, so x 150 stays black only if the clip
    // cuts it. The second rectangle then spans the same width, to show that nullopt lifts the
    // clip.
    device->setClip(Rect{0, 0, 100, 120});
    device->fillRect({0, 0, 200, 60}, {1, 0, 0, 1});
    device->setClip(std::nullopt);
    device->fillRect({0, 60, 200, 60}, {0, 0, 1, 1});
    const Image picture = device->readPixels();
    EXPECT_TRUE(pixelNear(picture, 50, 30, red));
    EXPECT_TRUE(pixelNear(picture, 150, 30, black)) << "outside the clip";
    EXPECT_TRUE(pixelNear(picture, 150, 90, blue)) << "after the clip was cleared";
}

TEST_F(RenderDeviceTest, TranslucentFanHasNoSeams) {
    // Triangles of a circle meet along spokes; double-blended spokes would show brighter.
    device->fillCircle({60, 60}, 40, {1, 1, 1, 0.5f});
    const Image picture = device->readPixels();
    // White at half alpha over black gives 127.5, rounded to 128. A spoke blended twice would come
    // to about 192, far beyond the tolerance of 2.
    const Rgba8 expected{128, 128, 128, 255};
    for (int y = 30; y <= 90; y += 2)
        for (int x = 30; x <= 90; x += 2) {
            const int dx = x - 60, dy = y - 60;
            // The circle's radius is 40; testing only within 35 keeps its edge pixels, which may
            // be partly covered, out of the comparison.
            if (dx * dx + dy * dy < 35 * 35) {
                ASSERT_TRUE(pixelNear(picture, x, y, expected, 2));
            }
        }
}

TEST_F(RenderDeviceTest, TextCacheRendersOnceWhateverTheColour) {
    auto font = Font::load(testing::cjkFontPath, log);
    const Vec2 measured = device->measureText(font, "最高分 123", 20);
    device->drawText(font, "最高分 123", {10, 10}, 20, {1, 1, 1, 1});
    const Rect second = device->drawText(font, "最高分 123", {10, 50}, 20, {1, 0, 0, 1});
    // One measurement and two draws share a single render. The second draw differs in place and
    // colour only, so the cached glyphs must be stored without a colour and tinted when drawn.
    EXPECT_EQ(device->stats().textRenders, 1);
    EXPECT_EQ((Vec2{second.w, second.h}), measured) << "measure before drawing agrees with the drawn box";
    EXPECT_EQ(device->measureText(font, "最高分 123", 20), measured) << "measure from the cache";

    const Image picture = device->readPixels();
    // This counter hides the colour of the same name brought in by the using-declaration above, so
    // the loop has to spell out testing::white.
    int white = 0, redPixels = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 200; ++x) {
            white += testing::near(picture.at(x, y), testing::white, 8);
            redPixels += testing::near(picture.at(x, y), testing::red, 8);
        }
    EXPECT_GT(white, 20) << "first draw in white";
    EXPECT_GT(redPixels, 20) << "cached glyphs tinted red";

    device->drawText(font, "最高分 123", {10, 10}, 30, {1, 1, 1, 1});
    EXPECT_EQ(device->stats().textRenders, 2) << "another size is another texture";
}

// The bounding box of the pixels that `pick` accepts; empty (w 0) when none.
template <class Pick>
Rect boundsOf(const Image& picture, Pick pick) {
    // The minimums start past the far edge and the maximums at -1, so the first accepted pixel
    // sets all four.
    int x0 = picture.width(), y0 = picture.height(), x1 = -1, y1 = -1;
    int count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (pick(picture.at(x, y))) {
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
                ++count;
            }
    if (count == 0) return {};
    // x1 and y1 are the last pixels accepted, not one past them, hence the + 1: columns 3 to 5
    // make a width of 3.
    return {static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1 - x0 + 1),
            static_cast<float>(y1 - y0 + 1)};
}

// Pale text on a pale background, the case the rim is for: with an outline
// every glyph is ringed by dark pixels, as far out as the rim is wide on
// every side (Latin and CJK runs alike), the glyphs themselves and the box
// stay where the plain text puts them, and both textures are kept.
TEST_F(RenderDeviceTest, AnOutlineRingsEveryGlyphInTheDarkColourWithoutMovingTheText) {
    auto font = Font::load(testing::latinFontPath, log);
    ASSERT_FALSE(font->empty());
    const Color pale{0.9f, 0.82f, 0.86f, 1};
    const Color ink{0.1f, 0.1f, 0.2f, 1};
    // The ink comes out as about (26, 26, 51) and the pale background as about (230, 209, 219), so
    // the limits also accept ink partly blended with its surroundings, but never the background.
    const auto dark = [](Rgba8 c) { return c.r < 90 && c.g < 90 && c.b < 110; };
    // The background's brightest channel is about 230, so above 250 only the white glyphs are
    // left.
    const auto fill = [](Rgba8 c) { return c.r > 250 && c.g > 250 && c.b > 250; };
    // Returns the box drawText reports together with the pixels. It clears first, so no rim from
    // an earlier case is left in the picture.
    const auto draw = [&](TextOutline outline) {
        device->clear(pale);
        const Rect box = device->drawText(font, "Hi 跳", {30, 30}, 40, {1, 1, 1, 1}, TextAlign::TopLeft, outline);
        return std::pair{box, device->readPixels()};
    };
    // The plain text is the yardstick for all that follows: its box must come back unchanged, and
    // its glyph bounds are where the rims are measured from.
    const auto [plainBox, plain] = draw({});
    const Rect glyphs = boundsOf(plain, fill);
    ASSERT_GT(glyphs.w, 0) << "white glyphs drawn";
    EXPECT_EQ(boundsOf(plain, dark).w, 0) << "no rim without an outline";

    // The width is rounded to whole pixels: 0.4 gives no rim and 4.6 gives 5. A negative width or
    // NaN counts as no outline.
    const struct {
        float width;
        int rim;  // pixels the dark ring reaches past the glyphs
    } cases[] = {{0.4f, 0}, {-2, 0}, {NAN, 0}, {1, 1}, {3, 3}, {4.6f, 5}};
    for (const auto& c : cases) {
        const auto [box, picture] = draw({c.width, ink});
        EXPECT_EQ(box, plainBox) << "width " << c.width << ": the rim does not move the text";
        const Rect shown = boundsOf(picture, fill);
        // One pixel of leeway, because the rim shows through the glyphs' soft edges and may push
        // an outermost pixel below the limit for white.
        EXPECT_TRUE(std::abs(shown.x - glyphs.x) <= 1 && std::abs(shown.y - glyphs.y) <= 1 &&
                    std::abs(shown.w - glyphs.w) <= 1 && std::abs(shown.h - glyphs.h) <= 1)
            << "width " << c.width << ": the glyphs stay on top, in place";
        const Rect ring = boundsOf(picture, dark);
        if (c.rim == 0) {
            EXPECT_EQ(ring.w, 0) << "under half a pixel draws no rim";
            continue;
        }
        ASSERT_GT(ring.w, 0) << "width " << c.width;
        // SDL_ttf's stroke is anti-aliased: its outermost pixel may be too faint to count as dark.
        EXPECT_NEAR(glyphs.x - ring.x, c.rim, 1) << "width " << c.width << ": rim on the left";
        EXPECT_NEAR(glyphs.y - ring.y, c.rim, 1) << "width " << c.width << ": rim above";
        EXPECT_NEAR((ring.x + ring.w) - (glyphs.x + glyphs.w), c.rim, 1) << "width " << c.width << ": rim on the right";
        EXPECT_NEAR((ring.y + ring.h) - (glyphs.y + glyphs.h), c.rim, 1) << "width " << c.width << ": rim below";
    }

    // Infinity cannot be rounded to a pixel count, so it has to be limited first. The test asks
    // only for a rim wider than the glyphs and does not fix the limit.
    const auto [hugeBox, huge] = draw({INFINITY, ink});
    EXPECT_EQ(hugeBox, plainBox);
    EXPECT_GT(boundsOf(huge, dark).w, glyphs.w) << "an endless width is held to the widest rim";

    // The loop above has already drawn width 3 in ink, so both calls below must find their
    // textures. The second one changes only the outline's colour, which therefore cannot be part
    // of what the cache looks up.
    const int renders = device->stats().textRenders;
    draw({3, ink});
    draw({3, {0.3f, 0, 0, 1}});
    EXPECT_EQ(device->stats().textRenders, renders) << "an outlined text, in any colour, comes from the cache";
}

TEST_F(RenderDeviceTest, TextAlignmentPlacesTheBoxAroundThePosition) {
    auto font = Font::load(testing::latinFontPath, log);
    const Vec2 size = device->measureText(font, "Score", 20);
    ASSERT_GT(size.x, 0);
    const Vec2 at{100, 60};
    const struct {
        TextAlign align;
        // BottomRight, for example, has -1 and -1: the box starts one full size before the
        // position, so its far corner lands on it. Center moves it back by half a size each way.
        float dx, dy;  // box origin relative to `at`, in box sizes
    } cases[] = {
        {TextAlign::TopLeft, 0, 0},      {TextAlign::Center, -0.5f, -0.5f}, {TextAlign::BottomRight, -1, -1},
        {TextAlign::Top, -0.5f, 0},      {TextAlign::Left, 0, -0.5f},       {TextAlign::Bottom, -0.5f, -1},
    };
    for (const auto& c : cases) {
        const Rect box = device->drawText(font, "Score", at, 20, {1, 1, 1, 1}, c.align);
        // Half a pixel of tolerance leaves room for a box placed on whole pixels when half the
        // text's size is a fraction.
        EXPECT_NEAR(box.x, at.x + c.dx * size.x, 0.5f) << "align " << static_cast<int>(c.align);
        EXPECT_NEAR(box.y, at.y + c.dy * size.y, 0.5f) << "align " << static_cast<int>(c.align);
    }
}

TEST_F(RenderDeviceTest, DrawCallsAreCountedPerFrame) {
    auto texture = device->createTexture(solid(4, 4, white));
    device->fillRect({0, 0, 10, 10}, {1, 1, 1, 1});
    device->fillCircle({50, 50}, 5, {1, 1, 1, 1});
    device->drawTexture(*texture, std::nullopt, {0, 0, 4, 4});
    // The clear is the one in SetUp. A circle counts once however many triangles it takes, and
    // making the texture does not count.
    EXPECT_EQ(device->stats().drawCalls, 4) << "clear, rect, circle, texture";
    // Presenting ends the frame: the running count moves to lastFrameDrawCalls and starts again
    // from zero.
    device->present();
    EXPECT_EQ(device->stats().drawCalls, 0);
    EXPECT_EQ(device->stats().lastFrameDrawCalls, 4);
}

TEST_F(RenderDeviceTest, PngScreenshotLoadsBackWithTheSamePixels) {
    testing::ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    device->fillRect({10, 10, 50, 50}, {1, 0, 0, 1});
    device->fillCircle({120, 60}, 30, {0.2f, 0.4f, 1, 0.7f});
    // Read before saving and with no drawing in between, so the file has to hold these very
    // pixels. They include the circle's blended ones, and the comparison below allows no
    // tolerance.
    const Image drawn = device->readPixels();
    const std::string path = (dir.path() / "shot.png").string();

    const PngSaveResult saved = device->savePng(path);
    ASSERT_TRUE(saved.ok()) << saved.error;
    const PngLoadResult loaded = loadPng(path);
    ASSERT_TRUE(loaded.ok()) << loaded.error;
    ASSERT_EQ(loaded.image.width(), drawn.width());
    ASSERT_EQ(loaded.image.height(), drawn.height());
    EXPECT_TRUE(loaded.image.bytes() == drawn.bytes()) << "pixels differ after a PNG round trip";

    auto texture = device->loadTexture(path);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width(), 200);
    EXPECT_EQ(texture->height(), 120);
}

TEST_F(RenderDeviceTest, UnwritableScreenshotPathIsAnErrorMessage) {
    testing::ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string cases[] = {
        "/nonexistent-folder-of-render-test/shot.png",
        dir.path().string(),  // a folder, not a file
        "",
    };
    for (const auto& path : cases) {
        const PngSaveResult saved = device->savePng(path);
        EXPECT_FALSE(saved.ok()) << "saving to '" << path << "' should fail";
        // The path is quoted in the message, so even the empty one can be recognised, as ''.
        EXPECT_NE(saved.error.find("cannot save PNG '" + path + "'"), std::string::npos) << saved.error;
    }
}

TEST_F(RenderDeviceTest, UnreadableImageGivesNoTextureAndNamesTheFile) {
    testing::ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string garbage = (dir.path() / "broken.png").string();
    FILE* f = std::fopen(garbage.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("not a png at all", f);
    std::fclose(f);

    for (const std::string& path : {std::string("/no/such/sprite.png"), garbage}) {
        // Emptied for each path, so the count of 1 means this load reported its failure exactly
        // once.
        log.clear();
        EXPECT_EQ(device->loadTexture(path), nullptr) << path;
        EXPECT_EQ(log.count(path), 1u) << "one error naming " << path;
    }
    // An image without pixels is refused with a null texture, as an unreadable file is.
    EXPECT_EQ(device->createTexture(Image{}), nullptr);
}

TEST(RenderDeviceLifetime, TexturesDieWithTheirDeviceAndNeverCrossDevices) {
    testing::QuietLog log;
    auto first = RenderDevice::createOffscreen(32, 32, log);
    auto second = RenderDevice::createOffscreen(32, 32, log);
    ASSERT_TRUE(first && second);
    second->clear({0, 0, 0, 1});

    auto texture = first->createTexture(Image(4, 4, white));
    ASSERT_NE(texture, nullptr);
    // A texture belongs to the device that made it. Drawing it elsewhere must neither fail nor
    // leave a mark, so the second device stays black where white would have shown.
    second->drawTexture(*texture, std::nullopt, {0, 0, 32, 32});
    EXPECT_TRUE(pixelNear(second->readPixels(), 16, 16, black)) << "drawn on a device that did not make it";

    // The texture object outlives its device through the shared pointer. It keeps its size but is
    // no longer valid, and drawing it is refused like any foreign texture.
    first.reset();
    EXPECT_FALSE(texture->valid());
    EXPECT_EQ(texture->width(), 4);
    second->drawTexture(*texture, std::nullopt, {0, 0, 32, 32});
    second->drawTextureFill(*texture, {0, 0, 32, 32}, 0.5f, FillMode::Radial360);
    EXPECT_TRUE(pixelNear(second->readPixels(), 16, 16, black));
    // Three draws were refused, two plain and one radial, yet the log has one line, so a draw
    // repeated every frame cannot flood it.
    EXPECT_EQ(log.count("another or a destroyed render device"), 1u);
}

TEST(RenderDeviceLifetime, TwoDevicesKeepTextAndImagesWhenOneGoes) {
    testing::QuietLog log;
    testing::ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string png = (dir.path() / "tile.png").string();
    ASSERT_TRUE(savePng(Image(4, 4, red), png).ok());

    auto survivor = RenderDevice::createOffscreen(64, 32, log);
    auto survivorFont = Font::load(testing::cjkFontPath, log);
    {
        // Both objects go at the end of this block, the font first and then its device, while the
        // survivors stay open. Loading a picture and drawing text beforehand makes sure the second
        // pair really used the libraries.
        auto other = RenderDevice::createOffscreen(64, 32, log);
        auto otherFont = Font::load(testing::cjkFontPath, log);
        ASSERT_NE(other->loadTexture(png), nullptr);
        other->drawText(otherFont, "分", {0, 0}, 16, {1, 1, 1, 1});
    }
    // SDL_ttf counts its initialisations and TTF_WasInit returns that count, so it stays above
    // zero as long as one user has not quit.
    EXPECT_GT(TTF_WasInit(), 0) << "SDL_ttf shut down with the other font";
    // Pictures are read with libpng, which keeps no state to shut down: the
    // survivor still reads them.
    ASSERT_NE(survivor->loadTexture(png), nullptr) << "pictures no longer load once the other device went";
    // The survivor has drawn no text before, so these glyphs cannot come from its cache and the
    // font has to be really at work.
    EXPECT_GT(survivor->drawText(survivorFont, "分数", {0, 0}, 16, {1, 1, 1, 1}).w, 0)
        << "SDL_ttf shut down with the other device";
}

TEST(RenderDeviceCreation, RejectsSizesItCannotMake) {
    testing::QuietLog log;
    EXPECT_EQ(RenderDevice::createOffscreen(0, 10, log), nullptr);
    EXPECT_EQ(RenderDevice::createOffscreen(10, -1, log), nullptr);
    EXPECT_EQ(RenderDevice::createWindow("x", 0, 10, false, true, log), nullptr);
    // Offscreen devices and windows share the check and its message: two refusals above come from
    // the first and one from the second.
    EXPECT_EQ(log.count("size must be positive"), 3u);
}

// Runs on SDL's dummy video driver unless the environment picks another one.
TEST(RenderDeviceWindow, OpensFollowsResizeAndSaysOnceWhenDrawingInSoftware) {
    // The last argument, 0, keeps a value that is already set. This has to come before the first
    // window, since SDL reads the variable when its video part starts.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    testing::QuietLog log;
    auto window = RenderDevice::createWindow("render test", 160, 100, false, true, log);
    ASSERT_NE(window, nullptr) << (log.lines().empty() ? "" : log.lines().back().text);
    auto another = RenderDevice::createWindow("render test 2", 80, 60, false, false, log);
    ASSERT_NE(another, nullptr);

    EXPECT_FALSE(window->offscreen());
    const float scale = window->pixelScale();
    EXPECT_GE(scale, 1.0f);
    // Windows are sized in logical units but drawn in pixels. On a display with scale 2, a window
    // of 160 by 100 has an output of 320 by 200; with the dummy driver the two are usually equal.
    const auto pixels = [scale](int w, int h) {
        return PixelSize{static_cast<int>(std::lround(w * scale)), static_cast<int>(std::lround(h * scale))};
    };
    EXPECT_EQ(window->outputSize(), pixels(160, 100));
    // Only the dummy driver is certain to end up with the software renderer. With another driver
    // there may be a GPU and hence no notice, so the count is checked here alone.
    if (std::string(SDL_GetCurrentVideoDriver()) == "dummy") {
        EXPECT_EQ(log.count("software renderer"), 1u) << "two windows, one notice";
    }

    window->clear({0, 0, 0, 1});
    window->fillRect({10, 10, 20, 20}, {0, 1, 0, 1});
    // Read before present(), because SDL leaves the contents of the back buffer undefined once it
    // has been presented.
    EXPECT_TRUE(pixelNear(window->readPixels(), 20, 20, green));
    window->present();

    SDL_SetWindowSize(window->sdlWindow(), 240, 150);
    // Lets SDL work through the events of the resize before the size is read; outputSize() must
    // then give the new size and not the one from creation.
    SDL_PumpEvents();
    EXPECT_EQ(window->outputSize(), pixels(240, 150));
}

}  // namespace
}  // namespace core

namespace core {
namespace {

// A GPU renderer draws only the part of a picture that is not wholly
// transparent: the copy's source and its place on screen shrink together,
// so what shows stays where it was and at its size.
TEST(RenderDeviceCut, ACopyShrinksToTheVisiblePartInProportion) {
    // The visible part and the source are in the picture's pixels, the destination in the
    // screen's. source2 and destination2 are the values expected after the cut, and they count
    // only where shows is true.
    struct Case {
        const char* what;
        Rect visible, source, destination;
        bool shows;
        Rect source2, destination2;
    };
    // In the case cut on every side, a 64 by 32 source is drawn at 32 by 16, a scale of 0.5. The
    // visible part starts at (16, 8), so the destination moves by (8, 4) from (10, 20) to (18,
    // 24), and its 32 by 16 shrink to 16 by 8.
    const Case cases[] = {
        {"the visible part holds the whole copy: unchanged", {0, 0, 64, 32}, {8, 4, 16, 8}, {100, 50, 32, 16}, true,
         {8, 4, 16, 8}, {100, 50, 32, 16}},
        {"a band of sky above and below, drawn at twice its size", {0, 10, 64, 12}, {0, 0, 64, 32},
         {0, 0, 128, 64}, true, {0, 10, 64, 12}, {0, 20, 128, 24}},
        {"cut on every side, at half its size", {16, 8, 32, 16}, {0, 0, 64, 32}, {10, 20, 32, 16}, true,
         {16, 8, 32, 16}, {18, 24, 16, 8}},
        {"a sub-picture partly outside the visible part", {0, 10, 64, 12}, {32, 0, 32, 16}, {0, 0, 32, 16}, true,
         {32, 10, 32, 6}, {0, 10, 32, 6}},
        {"a sub-picture wholly in the empty sky", {0, 10, 64, 12}, {0, 0, 64, 8}, {0, 0, 64, 8}, false, {}, {}},
        {"a picture that is transparent everywhere", {0, 0, 0, 0}, {0, 0, 64, 32}, {0, 0, 64, 32}, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // cutToVisible changes both rectangles in place, so it is given copies and the table stays
        // as it is.
        Rect source = c.source, destination = c.destination;
        ASSERT_EQ(RenderDevice::cutToVisible(c.visible, source, destination), c.shows);
        // When nothing is visible, the caller is to skip the draw, so what the rectangles hold
        // then is left open.
        if (!c.shows) continue;
        EXPECT_FLOAT_EQ(source.x, c.source2.x);
        EXPECT_FLOAT_EQ(source.y, c.source2.y);
        EXPECT_FLOAT_EQ(source.w, c.source2.w);
        EXPECT_FLOAT_EQ(source.h, c.source2.h);
        EXPECT_FLOAT_EQ(destination.x, c.destination2.x);
        EXPECT_FLOAT_EQ(destination.y, c.destination2.y);
        EXPECT_FLOAT_EQ(destination.w, c.destination2.w);
        EXPECT_FLOAT_EQ(destination.h, c.destination2.h);
    }
}

}  // namespace
}  // namespace core
