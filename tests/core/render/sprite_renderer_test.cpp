// Sprite renderers drawn through the whole world pass: scene data in, pixels
// out, with drawing order by sorting layer and order in layer.
#include "core/render/sprite_renderer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "core/anim/animated.h"
#include "core/render/png_file.h"
#include "core/kernel/scene_manager.h"
#include "render_world_support.h"

namespace core {
namespace {

using testing::black;
using testing::blue;
using testing::cameraObject;
using testing::green;
using testing::pixelNear;
using testing::red;
using testing::RenderWorld;
using testing::white;

// Puts the camera first, then a comma, then the caller's objects. The argument must be one or more
// JSON objects separated by commas; an empty one would leave a trailing comma, which is not valid
// JSON.
std::string sceneWith(const std::string& objects) {
    return std::string(R"({"objects": [)") + cameraObject + "," + objects + "]}";
}

// A red unit square at the origin and a blue circle of diameter 2 at x = 5.
const std::string redAndBlue = sceneWith(R"(
  {"name": "Red", "components": [{"type": "SpriteRenderer", "shape": "Rect", "color": [1, 0, 0, 1]}]},
  {"name": "Blue", "position": [5, 0, 0],
   "components": [{"type": "SpriteRenderer", "shape": "Circle", "size": [2, 2], "color": "#0000ff"}]})");

// World y points up while pixel y points down, so a world point (x, y) lands at pixel (100 + 10x,
// 50 - 10y). The unit square covers 95 to 105 by 45 to 55, and the circle's box covers 140 to 160
// by 40 to 60. Pixel (158, 58) is 8 right and 8 down from the circle's centre, about 11.3 pixels
// away, which is beyond the radius of 10.
TEST(SpriteRenderer, SceneShapesLandWhereTheCameraMapsThem) {
    RenderWorld w;
    w.t.loadScene(redAndBlue);
    const Image f = w.frame();
    struct Case {
        int x, y;
        Rgba8 colour;
        const char* what;
    } cases[] = {
        {100, 50, red, "centre of the square"},
        {96, 46, red, "inside its top-left corner"},
        {103, 53, red, "inside its bottom-right corner"},
        {93, 50, black, "left of the square"},
        {100, 57, black, "below the square"},
        {150, 50, blue, "centre of the circle"},
        {150, 42, blue, "near the circle's top"},
        {158, 58, black, "outside the circle, inside its box"},
        {125, 50, black, "between them"},
        {5, 5, black, "background"},
    };
    for (const Case& c : cases) EXPECT_TRUE(pixelNear(f, c.x, c.y, c.colour)) << c.what;
}

// The orders in layer run against the layer order on purpose: the front layer has -100 and the
// background has 500, so sorting by order first would turn the picture inside out. The layers rank
// as RenderWorld's project lists them.
TEST(SpriteRenderer, FrontLayerCoversDefaultWhateverTheOrderInLayer) {
    RenderWorld w;
    w.t.loadScene(sceneWith(R"(
      {"name": "Front", "components": [{"type": "SpriteRenderer", "color": [0, 1, 0, 1],
                                         "sortingLayer": "RenderInFront", "orderInLayer": -100}]},
      {"name": "Back", "components": [{"type": "SpriteRenderer", "size": [3, 3], "color": [1, 0, 0, 1],
                                        "orderInLayer": 100}]},
      {"name": "Behind", "components": [{"type": "SpriteRenderer", "size": [5, 5], "color": [0, 0, 1, 1],
                                          "sortingLayer": "Background", "orderInLayer": 500}]})"));
    // The three squares are 1, 3 and 5 units wide and share a centre, reaching 5, 15 and 25 pixels
    // out. Pixel 88 is 12 out, so only the lower two cover it, and pixel 78 is 22 out, where only
    // the background one is left.
    const Image f = w.frame();
    EXPECT_TRUE(pixelNear(f, 100, 50, green)) << "front layer over both";
    EXPECT_TRUE(pixelNear(f, 88, 50, red)) << "default layer over the background";
    EXPECT_TRUE(pixelNear(f, 78, 50, blue)) << "background where nothing covers it";
}

// A and B overlap at the origin with different orders, while C and D overlap at x = 3 with the
// same default order, so one frame shows both rules.
TEST(SpriteRenderer, HigherOrderInLayerDrawsOnTopAndTiesKeepEnableOrder) {
    RenderWorld w;
    w.t.loadScene(sceneWith(R"(
      {"name": "A", "components": [{"type": "SpriteRenderer", "color": [1, 0, 0, 1], "orderInLayer": 2}]},
      {"name": "B", "components": [{"type": "SpriteRenderer", "color": [0, 1, 0, 1], "orderInLayer": 1}]},
      {"name": "C", "position": [3, 0, 0], "components": [{"type": "SpriteRenderer", "color": [1, 0, 0, 1]}]},
      {"name": "D", "position": [3, 0, 0], "components": [{"type": "SpriteRenderer", "color": [0, 0, 1, 1]}]})"));
    Image f = w.frame();
    EXPECT_TRUE(pixelNear(f, 100, 50, red)) << "order 2 over order 1";
    EXPECT_TRUE(pixelNear(f, 130, 50, blue)) << "equal orders: the later one on top";

    // Raising an order takes effect at the next frame; re-enabling moves a renderer to the top of its ties.
    w.sprite("B").orderInLayer = 3;
    // D was enabled after C and so covers it. Switching C off and on makes it the latest of the
    // two, which turns pixel 130 from blue to red.
    w.sprite("C").setEnabled(false);
    w.sprite("C").setEnabled(true);
    f = w.frame();
    EXPECT_TRUE(pixelNear(f, 100, 50, green));
    EXPECT_TRUE(pixelNear(f, 130, 50, red));
}

TEST(SpriteRenderer, ScaleRotationAndParentAreApplied) {
    RenderWorld w;
    w.t.loadScene(sceneWith(R"(
      {"name": "Parent", "position": [-5, 0, 0], "scale": [2, 2, 1], "children": [
        {"name": "Wide", "scale": [2, 1, 1],
         "components": [{"type": "SpriteRenderer", "color": [1, 0, 0, 1]}]}]},
      {"name": "Diamond", "position": [5, 0, 0], "rotation": 45,
       "components": [{"type": "SpriteRenderer", "size": [4, 4], "color": [0, 1, 0, 1]}]})"));
    // The child's own x scale of 2 multiplies with the parent's scale of 2, so the unit square
    // becomes 4 wide and 2 high, centred on the parent.
    const Image f = w.frame();
    // 4 x 2 world units around (-5, 0): pixels 30..70 x 40..60.
    EXPECT_TRUE(pixelNear(f, 32, 42, red));
    EXPECT_TRUE(pixelNear(f, 67, 57, red));
    // This is 13 pixels above the centre, past the half height of 10; the next one lies just left
    // of the edge at 30.
    EXPECT_TRUE(pixelNear(f, 50, 37, black));
    EXPECT_TRUE(pixelNear(f, 27, 50, black));
    // A square turned 45 degrees: its tips reach 2.83 units out, its box corners stay empty.
    EXPECT_TRUE(pixelNear(f, 150, 50 - 26, green)) << "top tip";
    // The half diagonal is about 28 pixels, so 26 out along an axis is still inside the tip.
    EXPECT_TRUE(pixelNear(f, 150 + 26, 50, green)) << "right tip";
    // At 18 across and 18 up the offsets add up to 36, beyond the 28 the turned square allows,
    // though an unturned one reaching 20 each way would cover the pixel.
    EXPECT_TRUE(pixelNear(f, 150 - 18, 50 - 18, black)) << "corner of the unturned square";
}

// Each shape fills a 4 x 4 box, 40 pixels wide, centred at pixel 40, 100 or 160. The probes sit
// close to the box corners, where the outlines differ from a plain rectangle.
TEST(SpriteRenderer, OtherShapesFillTheirOutline) {
    RenderWorld w;
    w.t.loadScene(sceneWith(R"(
      {"name": "Up", "position": [-6, 0, 0],
       "components": [{"type": "SpriteRenderer", "shape": "Triangle", "size": [4, 4], "color": [1, 1, 1, 1]}]},
      {"name": "Down", "position": [0, 0, 0],
       "components": [{"type": "SpriteRenderer", "shape": "Triangle", "size": [4, 4], "flipY": true,
                        "color": [1, 1, 1, 1]}]},
      {"name": "Rounded", "position": [6, 0, 0],
       "components": [{"type": "SpriteRenderer", "shape": "RoundedRect", "size": [4, 4], "cornerRadius": 1,
                        "color": [1, 1, 1, 1]}]})"));
    const Image f = w.frame();
    // Pointing up: narrow at the top, full width at the bottom.
    EXPECT_TRUE(pixelNear(f, 40, 33, white));
    EXPECT_TRUE(pixelNear(f, 23, 33, black));
    // At 38 of the 40 pixels down, the triangle's half width is 19, so it reaches from 21 to 59
    // and takes in x = 23.
    EXPECT_TRUE(pixelNear(f, 23, 68, white));
    // Flipped: the other way round.
    EXPECT_TRUE(pixelNear(f, 83, 68, black));
    // The same probe as for the upright triangle, mirrored in y: two pixels below the top, the
    // flipped one spans about 81 to 119.
    EXPECT_TRUE(pixelNear(f, 83, 32, white));
    // Rounded: corners cut, edges full.
    EXPECT_TRUE(pixelNear(f, 141, 31, black));
    // The corner radius is 10 pixels and its arc is centred at (150, 40). Pixel (141, 31) is 9 off
    // each way, about 12.7 in all, so it is cut away, while this one lies on the straight part of
    // the top edge.
    EXPECT_TRUE(pixelNear(f, 160, 31, white));
    EXPECT_TRUE(pixelNear(f, 141, 50, white));
}

// The view reaches 10 units to each side and 5 up and down. Above spans y from 5.5 to 6.5 and
// misses it, while the left side of Edge, at 9.9, still falls inside, so a renderer must be kept
// when any part of its bounds is in view.
TEST(SpriteRenderer, FarOutsideTheViewCostsNoDraw) {
    RenderWorld w;
    w.t.loadScene(sceneWith(R"(
      {"name": "Near", "components": [{"type": "SpriteRenderer"}]},
      {"name": "Far", "position": [500, 0, 0], "components": [{"type": "SpriteRenderer"}]},
      {"name": "Above", "position": [0, 6, 0], "components": [{"type": "SpriteRenderer"}]},
      {"name": "Edge", "position": [10.4, 0, 0], "components": [{"type": "SpriteRenderer"}]})"));
    // The clear, Near, and Edge (half in view); neither Far nor Above.
    EXPECT_EQ(w.drawCallsOfOneFrame(), 3);
    // The clear counts as a draw call but not as a renderer, hence 2 here against 3 above. Culled
    // renderers still count as considered.
    EXPECT_EQ(w.system().lastFrame().renderersDrawn, 2);
    EXPECT_EQ(w.system().lastFrame().renderersConsidered, 4);

    // Moving the object is enough to bring it back, so visibility has to follow the current
    // position and not one remembered from an earlier frame.
    w.t.object("Far").setPosition({1, 0, 0});
    EXPECT_EQ(w.drawCallsOfOneFrame(), 4) << "brought into view, it draws again";
}

// Inactive, disabled and destroyed renderers leave the system's list. A fully transparent one
// stays on it but is skipped when drawing, so the test checks the renderer count and the draw
// calls separately.
TEST(SpriteRenderer, InactiveDisabledTransparentAndDestroyedDrawNothing) {
    RenderWorld w;
    w.t.loadScene(sceneWith(R"(
      {"name": "A", "components": [{"type": "SpriteRenderer", "color": [1, 0, 0, 1]}]},
      {"name": "B", "position": [3, 0, 0], "components": [{"type": "SpriteRenderer", "color": [1, 0, 0, 1]}]},
      {"name": "C", "position": [6, 0, 0], "components": [{"type": "SpriteRenderer", "color": [1, 0, 0, 0]}]},
      {"name": "D", "position": [-3, 0, 0], "components": [{"type": "SpriteRenderer", "color": [1, 0, 0, 1]}]})"));
    EXPECT_EQ(w.system().rendererCount(), 4u);
    w.t.object("A").setActive(false);
    w.sprite("B").setEnabled(false);
    w.t.object("D").destroy();
    // The counts are read only after a step, which gives the destroyed object time to go.
    w.t.step();
    EXPECT_EQ(w.system().rendererCount(), 1u) << "only the transparent one stays registered";
    EXPECT_EQ(w.drawCallsOfOneFrame(), 1) << "just the clear";
    const Image f = w.frame();
    // The x values are the centres of A, B, C and D in that order: 100 + 10 times each one's world
    // x.
    for (int x : {100, 130, 160, 70}) EXPECT_TRUE(pixelNear(f, x, 50, black)) << "x=" << x;

    // No step follows this time: the renderer is back in the very next frame.
    w.t.object("A").setActive(true);
    EXPECT_TRUE(pixelNear(w.frame(), 100, 50, red)) << "reactivated";
}

TEST(SpriteRenderer, AnimatedAlphaFadesTheTintKeepingItsColour) {
    RenderWorld w;
    w.t.loadScene(sceneWith(R"({"name": "S", "components": [{"type": "SpriteRenderer", "color": [1, 0, 0, 1]}]})"));
    // The cast goes through the interface that animation code uses, and gives null if the renderer
    // does not implement it.
    AnimatedAlpha* alpha = dynamic_cast<AnimatedAlpha*>(&w.sprite("S"));
    ASSERT_NE(alpha, nullptr);
    EXPECT_FLOAT_EQ(alpha->animatedAlpha(), 1);
    // Only the alpha of the tint may change. Blending red at 0.5 over the black background gives
    // about 128, and the tolerance of 4 leaves room for rounding.
    alpha->setAnimatedAlpha(0.5f);
    EXPECT_EQ(w.sprite("S").color, (Color{1, 0, 0, 0.5f}));
    // Half red over black.
    EXPECT_TRUE(pixelNear(w.frame(), 100, 50, {128, 0, 0, 255}, 4));
}

// Red left half, blue right half: shows orientation.
Image halves(int w, int h) {
    // The image starts out all red and the loop overwrites the columns from w / 2 on. For a width
    // of 40, columns 0 to 19 stay red and 20 to 39 turn blue.
    Image image(w, h, red);
    for (int y = 0; y < h; ++y)
        for (int x = w / 2; x < w; ++x) image.set(x, y, blue);
    return image;
}

// Both renderers share one picture, which holds the size; flip and tint belong to each renderer. S
// covers pixels 80 to 120 and F covers 130 to 170, so the probes lie 2 pixels inside the left and
// right ends.
TEST(SpriteRenderer, SpriteFromAnImageDrawsAtItsOwnSizeTintedAndFlipped) {
    RenderWorld w;
    w.t.loadScene(sceneWith(R"({"name": "S", "components": [{"type": "SpriteRenderer"}]},
                                {"name": "F", "position": [5, 0, 0], "scale": [-1, 1, 1],
                                 "components": [{"type": "SpriteRenderer", "color": [1, 1, 1, 1]}]})"));
    // 40 x 20 pixels at 10 per unit: 4 x 2 world units.
    auto picture = Sprite::fromImage(halves(40, 20), 10, "halves");
    EXPECT_EQ(picture->worldSize(), (Vec2{4, 2}));
    w.sprite("S").setSprite(picture);
    w.sprite("F").setSprite(picture);
    Image f = w.frame();
    EXPECT_TRUE(pixelNear(f, 82, 50, red));
    EXPECT_TRUE(pixelNear(f, 118, 50, blue));
    EXPECT_TRUE(pixelNear(f, 100, 38, black)) << "2 units tall";
    EXPECT_TRUE(pixelNear(f, 132, 50, blue)) << "negative x scale mirrors";
    EXPECT_TRUE(pixelNear(f, 168, 50, red));

    w.sprite("S").flipX = true;
    // The tint multiplies each channel: red (1, 0, 0) times (0, 1, 1) gives black, and blue passes
    // unchanged. After the flip the red half is on the right, so that side goes black.
    w.sprite("S").color = {0, 1, 1, 1};
    f = w.frame();
    EXPECT_TRUE(pixelNear(f, 82, 50, blue)) << "flipped, and the tint keeps only blue";
    EXPECT_TRUE(pixelNear(f, 118, 50, black));
}

// Builds a small data root anew for each test, with one good picture in a subfolder and one file
// that is no PNG at all. Tests pass the folder to RenderWorld as its data root.
class SpriteAssets : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir.path() / "sprites" / "ui");
        ASSERT_TRUE(savePng(Image(200, 100, green), (dir.path() / "sprites" / "ui" / "bar.png").string()).ok());
        std::ofstream(dir.path() / "sprites" / "broken.png") << "not a png";
    }
    // As a member of the fixture, the folder outlives the RenderWorld each test creates on its
    // stack, so files can still be read when a sprite is first drawn.
    testing::ScratchDir dir;
};

TEST_F(SpriteAssets, SceneDataNamesSpritesLoadedFromTheSpritesFolder) {
    RenderWorld w(testing::withDataRoot(dir.path()));
    w.t.loadScene(sceneWith(R"({"name": "S", "components": [{"type": "SpriteRenderer", "sprite": "ui/bar"}]})"));
    // The scene gives the name without folder or extension: "ui/bar" stands for sprites/ui/bar.png
    // under the data root.
    ASSERT_TRUE(w.sprite("S").sprite);
    EXPECT_EQ(w.sprite("S").sprite.name, "ui/bar");
    EXPECT_EQ(w.sprite("S").sprite->pixelsPerUnit(), 100);
    // At 100 pixels per unit the 200 x 100 picture measures 2 x 1 units, so its bounds reach 1 and
    // 0.5 from the centre.
    EXPECT_EQ(w.sprite("S").bounds(), (Bounds{{-1, -0.5f}, {1, 0.5f}}));
    const Image f = w.frame();
    EXPECT_TRUE(pixelNear(f, 100, 50, green));
    EXPECT_TRUE(pixelNear(f, 113, 50, black)) << "2 units wide: 20 pixels";
    const PngLoadResult direct = loadPng((dir.path() / "sprites" / "ui" / "bar.png").string());
    ASSERT_TRUE(direct.ok()) << direct.error;
    EXPECT_TRUE(w.sprite("S").sprite->image().bytes() == direct.image.bytes())
        << "decoded on first use, to the same pixels";
}

// Pixels are decoded when first drawn, so a file whose header is sound but
// whose picture data is damaged loads with its scene, at the header's size,
// and the first frame that draws it reports it once by file name.
TEST_F(SpriteAssets, APictureDamagedPastItsHeaderIsReportedOnceWhenFirstDrawn) {
    const auto bar = dir.path() / "sprites" / "ui" / "bar.png";
    std::ifstream in(bar, std::ios::binary);
    // The extra parentheses around the first argument keep this from being read as a function
    // declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The PNG signature takes 8 bytes and the header chunk 25, so 33 bytes keep the size readable
    // and drop all the picture data.
    bytes.resize(33);
    bytes += "these are not the picture's compressed rows";
    std::ofstream(dir.path() / "sprites" / "damaged.png", std::ios::binary) << bytes;

    RenderWorld w(testing::withDataRoot(dir.path()));
    // The load has to succeed although the picture is damaged, because loading reads no further
    // than the header.
    ASSERT_TRUE(w.t->scenes().loadFromJson(
        "S", sceneWith(R"({"name": "S", "components": [{"type": "SpriteRenderer", "sprite": "damaged"}]})")));
    EXPECT_EQ(w.sprite("S").bounds(), (Bounds{{-1, -0.5f}, {1, 0.5f}})) << "sized from the header";
    EXPECT_EQ(w.t->log().count("damaged.png"), 0u) << "nothing decoded before it is drawn";

    const Image f = w.frame();
    EXPECT_TRUE(pixelNear(f, 100, 50, black)) << "a picture that cannot be read draws nothing";
    EXPECT_EQ(w.t->log().count("cannot load PNG"), 1u);
    EXPECT_EQ(w.t->log().count("damaged.png"), 1u);
    EXPECT_NE(w.sprite("S").sprite->decodeError().find("damaged.png"), std::string::npos);
    // A second frame draws the same sprite again. The failed decode has to be remembered, or the
    // count below would go up to 2.
    w.frame();
    EXPECT_EQ(w.t->log().count("damaged.png"), 1u) << "reported once, not every frame";
}

// Each case pairs a sprite name with text that the load errors must contain. The name starting
// with ".." leads back to the good bar.png, so it has to be refused for its form and not because a
// file is missing.
TEST_F(SpriteAssets, MissingBrokenOrEscapingNamesFailTheSceneLoadWithTheReason) {
    RenderWorld w(testing::withDataRoot(dir.path()));
    struct Case {
        const char* name;
        const char* reason;
    } cases[] = {
        {"nothing", "nothing.png"},
        {"broken", "broken.png"},
        {"../sprites/ui/bar", "not a sprite name"},
        {"/etc/passwd", "not a sprite name"},
    };
    // One world serves all the cases, so a failed load must leave the scene manager able to take
    // the next one.
    for (const Case& c : cases) {
        const std::string scene = sceneWith(std::string(R"({"name": "S", "components": [{"type": "SpriteRenderer", "sprite": ")") +
                                            c.name + "\"}]}");
        EXPECT_FALSE(w.t->scenes().loadFromJson("Broken", scene)) << c.name;
        std::string all;
        // The errors are joined because the reason may stand in any of them, and the whole text is
        // printed if it is not found.
        for (const auto& e : w.t->scenes().lastErrors()) all += e + "\n";
        EXPECT_NE(all.find(c.reason), std::string::npos) << "for " << c.name << " got: " << all;
    }
}

}  // namespace
}  // namespace core
