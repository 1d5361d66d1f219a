// The debug overlay on an offscreen output: its toggle, the panel's readings,
// and the physics shapes it draws through Box2D's debug drawing.
#include "core/debug/debug_overlay.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/physics/physics_module.h"
#include "core/render/render_world_support.h"

namespace {

using core::testing::RenderWorld;

// 200 × 100 pixels, 10 per world unit, the origin at pixel (100, 50), on white.
// "Near" is a 2 × 2 static box at the origin, "Far" one far off to the right.
constexpr const char* bodies = R"({"objects": [
  {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
   "components": [{"type": "Camera", "orthographicSize": 5, "backgroundColor": [1, 1, 1, 1]}]},
  {"name": "Near", "components": [{"type": "BoxCollider2D", "size": [2, 2]}]},
  {"name": "Far", "position": [100, 0, 0], "components": [{"type": "BoxCollider2D", "size": [2, 2]}]}]})";

// Compares exactly and ignores alpha, so even a faint translucent overlay counts as drawn.
bool white(const core::Image& image, int x, int y) {
    const core::Rgba8 p = image.at(x, y);
    return p.r == 255 && p.g == 255 && p.b == 255;
}

std::string at(const core::Image& image, int x, int y) {
    const core::Rgba8 p = image.at(x, y);
    return "(" + std::to_string(p.r) + ", " + std::to_string(p.g) + ", " + std::to_string(p.b) + ")";
}

class DebugOverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Physics goes in before the scene is loaded, since the scene's boxes are physics
        // colliders. The closing step gives the tests a scene that has already run one frame.
        core::installPhysics(w.t.engine());
        overlay = &core::installDebugOverlay(w.t.engine());
        w.t.loadScene(bodies);
        w.t.step();
    }
    // Taps the toggle through its default key, as a player would.
    void tapToggle() {
        // Press and release fall in separate frames, and the key is left up so that the next tap
        // is a new press.
        w.t->input().keyDown("F3");
        w.t.step();
        w.t->input().keyUp("F3");
        w.t.step();
    }

    RenderWorld w;
    core::DebugOverlay* overlay = nullptr;
};

TEST_F(DebugOverlayTest, HiddenUntilItsKeyIsTappedThenDrawsThePanelAndTheShapesInView) {
    // Pixels are read after the frame they belong to has been drawn; readPixels alone would show
    // an earlier one.
    const int hiddenCalls = w.drawCallsOfOneFrame();
    const core::Image hidden = w.device().readPixels();
    EXPECT_FALSE(overlay->visible());
    EXPECT_EQ(overlay->lastDraw().shapesDrawn + overlay->lastDraw().panelLines, 0) << "hidden: draws nothing";
    EXPECT_TRUE(white(hidden, 8, 8)) << "no panel: " << at(hidden, 8, 8);
    EXPECT_TRUE(white(hidden, 100, 50)) << "no shape: " << at(hidden, 100, 50);

    tapToggle();
    ASSERT_TRUE(overlay->visible());
    const int shownCalls = w.drawCallsOfOneFrame();
    const core::Image shown = w.device().readPixels();
    EXPECT_GT(shownCalls, hiddenCalls);
    EXPECT_EQ(overlay->lastDraw().panelLines, 4);
    EXPECT_FALSE(white(shown, 8, 8)) << "the panel's backing at the top left";
    // The view is 20 units wide, from -10 to 10, so "Near" at 0 is inside and "Far" at 100 is well
    // outside.
    EXPECT_EQ(overlay->lastDraw().shapesDrawn, 1) << "the box in view";
    EXPECT_EQ(overlay->lastDraw().shapesSkipped, 1) << "the box far off";
    // Box2D's static green, filled translucent inside the outline at (90..110, 40..60).
    const core::Rgba8 inside = shown.at(100, 50);
    // Translucent green over white leaves some of each channel, so green is compared with the
    // other two instead of with a fixed colour.
    EXPECT_TRUE(inside.g > inside.r && inside.g > inside.b) << "inside the box: " << at(shown, 100, 50);
    // The box reaches one unit left of the origin: 100 - 1 × 10 = 90.
    EXPECT_FALSE(white(shown, 90, 50)) << "its left edge: " << at(shown, 90, 50);
    EXPECT_TRUE(white(shown, 150, 50)) << "empty world stays clear: " << at(shown, 150, 50);

    tapToggle();
    EXPECT_FALSE(overlay->visible());
    w.drawCallsOfOneFrame();
    EXPECT_TRUE(white(w.device().readPixels(), 100, 50)) << "hidden again";
}

TEST_F(DebugOverlayTest, ShapesFollowTheMainCamera) {
    overlay->setVisible(true);
    // Pixel (100, 50) now shows world x = 100, the centre of "Far", and "Near" is the one out of
    // view. The z of -10 is the camera's own from the scene.
    w.t.object("Main Camera").setPosition({100, 0, -10});
    w.frame();
    EXPECT_EQ(overlay->lastDraw().shapesDrawn, 1) << "now the far box is in view";
    EXPECT_EQ(overlay->lastDraw().shapesSkipped, 1);
    EXPECT_FALSE(white(w.device().readPixels(), 100, 50)) << "drawn where the camera looks";
}

TEST_F(DebugOverlayTest, ReadsFrameTimeFixedStepsObjectsAndBodiesOfTheFrame) {
    const double fixedBefore = w.t->time().fixedTime();
    w.t->frame(0.05);
    const core::DebugOverlay::Readings r = overlay->readings();
    // The count comes from the clock, not from a constant: 0.05 / 0.02 is 2.5, so time left over
    // from the fixture's step may make it two or three. Rounding absorbs the floating-point error
    // of the division.
    const int stepsRun = static_cast<int>(std::lround((w.t->time().fixedTime() - fixedBefore) / 0.02));
    ASSERT_GE(stepsRun, 2) << "0.05 s holds at least two fixed steps";
    EXPECT_NEAR(r.frameMilliseconds, 50.0f, 0.01f);
    EXPECT_EQ(r.fixedSteps, stepsRun);
    // The camera counts as an object but has no collider, hence three objects and two bodies.
    EXPECT_EQ(r.objects, 3u);
    EXPECT_EQ(r.bodies, 2u);
    EXPECT_EQ(core::DebugOverlay::panelLines(r),
              (std::vector<std::string>{"frame 50.0 ms", "fixed steps " + std::to_string(stepsRun), "objects 3",
                                        "bodies 2"}));

    w.t->time().setTimeScale(0);
    w.t->frame(0.05);
    EXPECT_EQ(overlay->readings().fixedSteps, 0) << "counted per frame: none at time scale 0";
}

TEST(DebugOverlayInput, AProjectBindingOfItsButtonWinsOverTheDefaultKey) {
    RenderWorld w;
    // The binding is made before the overlay is installed, so the installation has to respect one
    // that already exists.
    w.t->input().defineButton(core::DebugOverlay::toggleButton, {"F12"});
    core::DebugOverlay& overlay = core::installDebugOverlay(w.t.engine());
    EXPECT_EQ(&core::installDebugOverlay(w.t.engine()), &overlay) << "installed once";
    // If both keys toggled, the second tap would hide the overlay again, so being visible at the
    // end means that just one tap counted.
    for (const char* key : {"F3", "F12"}) {
        w.t->input().keyDown(key);
        w.t.step();
        w.t->input().keyUp(key);
        w.t.step();
    }
    EXPECT_TRUE(overlay.visible()) << "F3 did nothing, F12 toggled it on";
}

}  // namespace
