// The window shapes the art fills: a resize outside 9:21..21:9 comes back to
// the nearest allowed shape by shrinking its longer side, never below the
// smallest side, and an allowed shape is left as it is.
#include <cstdlib>

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "core/render/window_shape.h"
#include "render_test_support.h"

namespace {

using core::PixelSize;

TEST(WindowShape, AShapeOutsideTheRangeShrinksItsLongerSideIntoIt) {
    struct Case {
        PixelSize asked, allowed;
    };
    const Case cases[] = {
        {{540, 960}, {540, 960}},      // the default portrait window
        {{1000, 1000}, {1000, 1000}},  // square: filled as well
        {{2520, 1080}, {2520, 1080}},  // exactly 21:9
        {{1080, 2520}, {1080, 2520}},  // exactly 9:21
        {{2521, 1080}, {2520, 1080}},
        {{1900, 400}, {933, 400}},     // a wide strip: the art would end in dark bands
        {{300, 900}, {300, 700}},      // a tall strip: the character would be cut
        {{200, 200}, {270, 270}},      // below the smallest side
        {{100, 5000}, {270, 630}},
        {{16384, 100}, {630, 270}},
    };
    for (const Case& c : cases) {
        const PixelSize got = core::allowedWindowShape(c.asked);
        EXPECT_EQ(got, c.allowed) << c.asked.width << "x" << c.asked.height << " became " << got.width << "x"
                                  << got.height;
    }
}

TEST(WindowShape, EveryCorrectedShapeIsAllowedAndStaysAsItIs) {
    for (int w = 1; w <= 4000; w += 37) {
        for (int h = 1; h <= 4000; h += 41) {
            const PixelSize s = core::allowedWindowShape({w, h});
            const double aspect = static_cast<double>(s.width) / s.height;
            ASSERT_TRUE(aspect <= core::widestWindowAspect && 1 / aspect <= core::widestWindowAspect &&
                        s.width >= core::smallestWindowSide && s.height >= core::smallestWindowSide)
                << w << "x" << h << " became " << s.width << "x" << s.height;
            ASSERT_EQ(core::allowedWindowShape(s), s) << w << "x" << h << ": a corrected shape was corrected again";
        }
    }
}

// On SDL's dummy video driver unless the environment picks another one.
TEST(WindowShape, AWindowKeptToTheShapesComesBackIntoThemAfterAResize) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    core::testing::QuietLog log;
    auto window = core::RenderDevice::createWindow("shape test", 160, 100, false, true, log);
    ASSERT_NE(window, nullptr);
    const auto size = [&] {
        SDL_PumpEvents();
        PixelSize s;
        SDL_GetWindowSize(window->sdlWindow(), &s.width, &s.height);
        return s;
    };
    EXPECT_TRUE(window->keepWindowShape()) << "opened below the smallest side";
    EXPECT_EQ(size(), (PixelSize{270, 270}));

    struct Resize {
        PixelSize to, kept;
    };
    for (const Resize& r : {Resize{{1900, 400}, {933, 400}}, Resize{{300, 900}, {300, 700}}, Resize{{100, 100}, {270, 270}},
                            Resize{{800, 600}, {800, 600}}}) {
        SDL_SetWindowSize(window->sdlWindow(), r.to.width, r.to.height);
        window->keepWindowShape();
        EXPECT_EQ(size(), r.kept) << "resized to " << r.to.width << "x" << r.to.height;
    }

    // A window that keeps its size (a recorded run's) is left alone.
    auto fixed = core::RenderDevice::createWindow("fixed", 1900, 400, false, false, log);
    ASSERT_NE(fixed, nullptr);
    EXPECT_FALSE(fixed->keepWindowShape());
}

}  // namespace
