// Scaled and flipped draws on the software renderer: the first frame that
// asks for one is drawn by SDL itself, later frames through the copy the
// device keeps. Frames are compared byte for byte, so a copy that differs
// from SDL's own drawing in a single channel of a single pixel fails: this
// is what holds core/render/software_copy.cpp, the one place that follows
// how SDL's software renderer makes such a draw, to the SDL we build with.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/render/render_device.h"
#include "core/render/texture.h"
#include "render_test_support.h"

namespace core {
namespace {

// The target has the backdrop's exact size, so the backdrop is blitted 1:1 and gets no copy of its
// own. The counts in stats() then belong to the draw under test alone. The cases below also rely
// on these numbers: a destination is past an edge when it goes below 0 or beyond 120 by 90.
constexpr int width = 120;
constexpr int height = 90;

// Deterministic noise; `translucent` varies alpha too, so blending shows.
Image noise(int w, int h, std::uint32_t seed, bool translucent) {
    Image image(w, h);
    std::uint32_t state = seed;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Unsigned arithmetic wraps modulo 2^32, so one seed gives the same picture on every
            // run and platform. The colour bytes come from the upper bits, as the low bits of such
            // a generator repeat after short periods.
            state = state * 1664525u + 1013904223u;
            const auto byte = [&](int shift) { return static_cast<std::uint8_t>(state >> shift); };
            image.set(x, y, {byte(24), byte(16), byte(8), translucent ? byte(4) : std::uint8_t{255}});
        }
    return image;
}

// Members are destroyed in reverse order: the textures go first, then the device, then the log the
// device was created with. Keep the log declared ahead of the device.
class PreparedCopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        device = RenderDevice::createOffscreen(width, height, log);
        ASSERT_NE(device, nullptr);
        backdrop = device->createTexture(noise(width, height, 7, false));
        // Small, of odd size and with varying alpha, so that stretching, mirroring and blending
        // each leave a mark in the result; the backdrop is opaque and hides the clear colour
        // completely.
        picture = device->createTexture(noise(23, 17, 11, true));
        ASSERT_NE(backdrop, nullptr);
        ASSERT_NE(picture, nullptr);
    }

    // One frame: a noisy backdrop blitted 1:1, then `draw`.
    template <typename Draw>
    Image frame(Draw&& draw) {
        // There is no present() here, so the device's count of frames, on which making and
        // dropping copies depends, has to move on with the calls made in this helper.
        device->clear({0.1f, 0.2f, 0.3f, 1});
        device->drawTexture(*backdrop, std::nullopt, {0, 0, width, height});
        draw();
        return device->readPixels();
    }

    testing::QuietLog log;
    std::unique_ptr<RenderDevice> device;
    std::shared_ptr<Texture> backdrop;
    std::shared_ptr<Texture> picture;
};

TEST_F(PreparedCopyTest, CopyDrawsExactlyWhatSdlDraws) {
    // A draw cut by a clip counts as copied when it also runs past the target's edge, but not when
    // it lies wholly inside the target. A flip alone is enough for a copy: the mirrored case keeps
    // the picture's 23 by 17, while the same size without a flip stays with SDL.
    const struct {
        std::string name;
        std::optional<Rect> source;
        Rect destination;
        Flip flip;
        Color tint;
        std::optional<Rect> clip;
        bool copied;  // false: SDL keeps drawing it itself
    } cases[] = {
        {"enlarged inside", {}, {10.6f, 7.3f, 71.8f, 40.2f}, Flip::None, {1, 1, 1, 1}, {}, true},
        {"shrunk inside", {}, {30, 20, 11.5f, 9.9f}, Flip::None, {1, 1, 1, 1}, {}, true},
        {"past the top left", {}, {-40.7f, -13.2f, 96.3f, 61}, Flip::None, {1, 1, 1, 1}, {}, true},
        {"past the bottom right", {}, {70.2f, 50.8f, 90, 77.7f}, Flip::None, {1, 1, 1, 1}, {}, true},
        {"tinted and faded", {}, {5, 5, 100, 70}, Flip::None, {0.8f, 0.5f, 0.3f, 0.6f}, {}, true},
        {"cropped source", Rect{3, 2, 12, 9}, {20.4f, 10, 60, 50}, Flip::None, {1, 1, 1, 1}, {}, true},
        {"past the edge, clipped", {}, {-20, 10, 80, 60}, Flip::None, {1, 1, 1, 1}, Rect{5, 15, 40, 30}, true},
        {"inside a clip holding it", {}, {20, 20, 50, 40}, Flip::None, {1, 1, 1, 1}, Rect{10, 10, 80, 60}, true},
        {"inside a clip cutting it", {}, {20, 20, 50, 40}, Flip::None, {1, 1, 1, 1}, Rect{30, 30, 20, 20}, false},
        {"mirrored at its own size", {}, {40.5f, 30.5f, 23, 17}, Flip::Horizontal, {1, 1, 1, 1}, {}, true},
        {"upside down, enlarged, past the bottom", {}, {30.3f, 60.6f, 40.4f, 55.5f}, Flip::Vertical, {1, 1, 1, 1}, {}, true},
        {"both ways, cropped, tinted, clipped", Rect{2, 1, 15, 13}, {-8, 4, 70, 66}, Flip::Both, {0.5f, 1, 0.7f, 0.8f},
         Rect{0, 0, 50, 50}, true},
        {"unscaled and unflipped", {}, {9.5f, 9.5f, 23, 17}, Flip::None, {1, 1, 1, 1}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Called again by hand to start every case with a new device, hence no kept copies and
        // counters at zero. Without it, copiesPrepared would add up over the cases.
        SetUp();
        const auto draw = [&] {
            device->setClip(c.clip);
            device->drawTexture(*picture, c.source, c.destination, 0, c.tint, c.flip);
            device->setClip(std::nullopt);
        };
        const Image bySdl = frame(draw);
        const Image first = frame(draw);
        const Image later = frame(draw);
        EXPECT_EQ(device->stats().copiesPrepared, c.copied ? 1 : 0);
        EXPECT_TRUE(first.bytes() == bySdl.bytes()) << "the frame that makes the copy";
        EXPECT_TRUE(later.bytes() == bySdl.bytes()) << "a frame drawn from the kept copy";
    }
}

TEST_F(PreparedCopyTest, NewTintSizeOrTextureIsDrawnAsNew) {
    auto white = device->createTexture(Image(4, 4, testing::white));
    Rect where{10, 10, 40, 40};
    Color tint{1, 0, 0, 1};
    std::shared_ptr<Texture> shown = white;
    // Everything is captured by reference, so assigning to shown, where or tint below changes what
    // the next frame draws.
    const auto draw = [&] { device->drawTexture(*shown, std::nullopt, where, 0, tint); };
    const Image bare = frame([] {});
    frame(draw);
    Image image = frame(draw);
    ASSERT_EQ(device->stats().copiesPrepared, 1);
    EXPECT_TRUE(testing::pixelNear(image, 30, 30, testing::red, 0));

    tint = {0, 1, 0, 1};
    image = frame(draw);
    EXPECT_TRUE(testing::pixelNear(image, 30, 30, testing::green, 0)) << "the tint applies to the kept copy";
    EXPECT_EQ(device->stats().copiesPrepared, 1) << "a tint needs no new copy";

    where = {60, 20, 50, 60};
    // The new rectangle spans x 60 to 110 and y 20 to 80. Point (105, 75) lies only in it and (30,
    // 30) only in the old one. Frame 0 is the first at this size, and frame 1 brings the count to
    // 2.
    for (int i = 0; i < 2; ++i) {
        image = frame(draw);
        EXPECT_TRUE(testing::pixelNear(image, 105, 75, testing::green, 0)) << "frame " << i << " at the new size";
        EXPECT_EQ(image.at(30, 30), bare.at(30, 30)) << "frame " << i << ": nothing left where it was";
    }
    EXPECT_EQ(device->stats().copiesPrepared, 2);

    // The white texture is still alive in its own variable, so its copy is not dropped for a dead
    // texture. Size and place are unchanged too, which leaves only the texture to tell the two
    // draws apart.
    shown = device->createTexture(Image(4, 4, testing::blue));
    tint = {1, 1, 1, 1};
    image = frame(draw);
    EXPECT_TRUE(testing::pixelNear(image, 105, 75, testing::blue, 0)) << "another texture, another picture";
}

TEST_F(PreparedCopyTest, CopiesLastOnlyWhileTheyAreDrawnAndTheirTextureLives) {
    const auto draw = [&] { device->drawTexture(*picture, std::nullopt, {0, 0, 60, 45}); };
    for (int i = 0; i < 5; ++i) frame(draw);
    EXPECT_EQ(device->stats().copiesPrepared, 1) << "made once, then reused";
    EXPECT_EQ(device->stats().preparedCopies, 1u);

    frame([] {});
    frame([] {});
    EXPECT_EQ(device->stats().preparedCopies, 0u) << "a frame without the draw lets the copy go";

    frame(draw);
    frame(draw);
    EXPECT_EQ(device->stats().preparedCopies, 1u);
    // The draw lambda dereferences picture, so it must not run after this line; the last frame
    // draws the backdrop only.
    picture.reset();
    frame([] {});
    EXPECT_EQ(device->stats().preparedCopies, 0u) << "a gone texture takes its copies along";
}

}  // namespace
}  // namespace core
