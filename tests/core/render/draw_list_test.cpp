// What the render device counts of a frame (draw calls, texture changes)
// and the draw list it writes for another program to draw the same frame.
#include "core/render/draw_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "core/render/png_file.h"
#include "core/render/render_device.h"
#include "core/render/texture.h"
#include "render_test_support.h"

namespace core {
namespace {

using testing::red;
using testing::white;

// Draws hand-made frames on a 64 by 48 offscreen device and checks what the device then reports:
// its running counters in stats(), and the folder that writeDrawList fills with draws.lua, the
// pictures and frame.png. SetUp gives each test its own device and log, so counts and texture
// numbers start afresh. Where a list is expected, recordDrawList is called before textures are
// made and frames drawn, and writeDrawList after them. The written files are then read back as
// text and as images and compared with what was drawn.
class DrawListTest : public ::testing::Test {
protected:
    void SetUp() override {
        device = RenderDevice::createOffscreen(64, 48, log);
        ASSERT_NE(device, nullptr);
    }
    testing::QuietLog log;
    std::unique_ptr<RenderDevice> device;
};

TEST_F(DrawListTest, TextureChangesCountDrawsWhoseTextureIsNotThePreviousOnes) {
    auto a = device->createTexture(Image(4, 4, white));
    auto b = device->createTexture(Image(4, 4, red));
    const struct {
        const char* frame;  // a: texture a, b: texture b, r: a filled rectangle (no texture)
        int changes;
    } cases[] = {
        {"", 0},
        {"a", 1},        // the first draw of a frame counts
        {"aaa", 1},      // a run of one texture is one
        {"aab", 2},
        {"abab", 4},
        {"arra", 3},     // shapes have no texture: a, none, a
        {"aabbaarr", 4},
    };
    // One device runs every case in turn, so anything carried over from the frame before would
    // show. "a" ends on texture a and "aaa" starts with it, yet "aaa" must still count 1: the
    // first draw of a frame is a change even when the last frame ended on the same texture.
    for (const auto& c : cases) {
        device->clear({0, 0, 0, 1});
        for (const char* p = c.frame; *p; ++p) {
            if (*p == 'r') device->fillRect({0, 0, 5, 5}, {1, 1, 1, 1});
            else device->drawTexture(*(*p == 'a' ? a : b), std::nullopt, {1, 1, 8, 8});
        }
        // The count is live while the frame is drawn; present() moves it to
        // lastFrameTextureChanges and starts again from 0.
        EXPECT_EQ(device->stats().textureChanges, c.changes) << "frame \"" << c.frame << "\"";
        device->present();
        EXPECT_EQ(device->stats().lastFrameTextureChanges, c.changes) << "frame \"" << c.frame << "\"";
        EXPECT_EQ(device->stats().textureChanges, 0);
    }
    EXPECT_EQ(device->stats().presents, static_cast<std::int64_t>(std::size(cases)));
}

TEST_F(DrawListTest, WritesTheLastFramesCallsInOrderWithTheirPictures) {
    device->recordDrawList();
    // One red pixel in the lower row makes the picture differ from its upside-down copy, so rows
    // written in the wrong order would fail the byte comparison below.
    Image art(3, 2, white);
    art.set(1, 1, red);
    auto picture = device->createTexture(art);
    // Held but not drawn: it exists so that the missing texture2.png below means something.
    auto unused = device->createTexture(Image(2, 2, red));

    device->clear({0, 0, 1, 1});
    device->fillRect({1, 2, 3, 4}, {1, 0, 0, 1});
    device->present();

    device->clear({0.5f, 0.25f, 0, 1});
    device->setClip(Rect{2, 2, 40, 30});
    // Turned, mirrored and half transparent on purpose: these belong to the call in the list,
    // while texture1.png must still hold the plain uploaded pixels.
    device->drawTexture(*picture, Rect{0, 0, 3, 2}, {10, 12, 30, 20}, 90, {1, 1, 1, 0.5f}, Flip::Horizontal);
    device->setClip(std::nullopt);
    device->fillCircle({20, 20}, 4, {0, 1, 0, 1});
    device->drawLine({0, 0}, {10, 10}, {1, 1, 1, 1});
    device->present();

    testing::ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string folder = (std::filesystem::path(dir.path()) / "frame").string();
    ASSERT_EQ(device->writeDrawList(folder), "");

    std::ifstream in(folder + "/draws.lua");
    std::stringstream text;
    text << in.rdbuf();
    const std::string lua = text.str();
    // Each frame, its calls in the order drawn.
    std::size_t at = 0;
    // Each search starts where the last match began, so a text that occurs only earlier in the
    // file counts as missing; this is what checks the order. A lifted clip is written as a
    // rectangle of zeros, and the circle becomes geometry with texture 0, meaning no picture.
    for (const char* expected :
         {"list.frames[#list.frames + 1] = (function() return {\n{kind = \"clear\", color = {0,0,1,1}},\n"
          "{kind = \"rect\", color = {1,0,0,1}, rect = {1,2,3,4}},\n} end)()\n"
          "list.frames[#list.frames + 1] = (function() return {\n{kind = \"clear\", color = {0.5,0.25,0,1}}", "{kind = \"clip\", rect = {2,2,40,30}}",
          "{kind = \"picture\", texture = 1, color = {1,1,1,0.5}, source = {0,0,3,2}, rect = {10,12,30,20}, "
          "rotation = 90, flip = \"h\"}",
          "{kind = \"clip\", rect = {0,0,0,0}}", "{kind = \"geometry\", texture = 0, vertices = {{20,20,",
          "{kind = \"line\", color = {1,1,1,1}, from = {0,0}, to = {10,10}}"}) {
        const std::size_t found = lua.find(expected, at);
        ASSERT_NE(found, std::string::npos) << "missing, or out of order: " << expected << "\nin:\n" << lua;
        at = found;
    }
    // The first frame has a clear and a rectangle, the second a clear, a picture, a circle and a
    // line: 2 + 4 = 6 calls over 2 frames gives 3.00. Setting the clip is listed but not counted.
    EXPECT_NE(lua.find("frames = 2, drawCallsPerFrame = 3.00"), std::string::npos) << lua;

    // Only the pictures the frame draws are written, as they were uploaded.
    const PngLoadResult written = loadPng(folder + "/texture1.png");
    ASSERT_TRUE(written.ok()) << written.error;
    EXPECT_EQ(written.image.bytes(), art.bytes());
    EXPECT_FALSE(std::filesystem::exists(folder + "/texture2.png"));
    // And the frame as drawn, read before it was presented.
    const PngLoadResult frame = loadPng(folder + "/frame.png");
    ASSERT_TRUE(frame.ok()) << frame.error;
    EXPECT_EQ(frame.image.width(), 64);
    // Nothing but the clear reaches (60, 45), so the pixel shows the second frame's colour: 0.5 *
    // 255 = 127.5 and 0.25 * 255 = 63.75, hence 128 and 64 with a tolerance of 1 for rounding.
    EXPECT_TRUE(testing::pixelNear(frame.image, 60, 45, Rgba8{128, 64, 0, 255}, 1));
}

TEST_F(DrawListTest, APictureMadeAtADeadOnesAddressGetsANumberOfItsOwn) {
    device->recordDrawList();
    // Pictures made and let go until one is made where a dead one was.
    std::set<const Texture*> dead;
    std::shared_ptr<Texture> second;
    for (int i = 0; i < 256; ++i) {
        // Only the first picture is white. If the reused address is that one's, a device that told
        // pictures apart by address alone would write white pixels for a red picture.
        auto made = device->createTexture(Image(2, 2, i == 0 ? white : red));
        if (i > 0 && dead.count(made.get())) {
            second = std::move(made);
            break;
        }
        // Kept as a bare address to compare with, not to be dereferenced: the texture is let go at
        // the end of this pass.
        dead.insert(made.get());
    }
    // Reuse is up to the allocator, so without it the case cannot be set up and the test is
    // skipped rather than failed.
    if (!second) GTEST_SKIP() << "the allocator never reused an address";
    device->clear({0, 0, 0, 1});
    device->drawTexture(*second, std::nullopt, {0, 0, 2, 2});
    testing::ScratchDir dir;
    const std::string folder = (std::filesystem::path(dir.path()) / "frame").string();
    // There was no present() here; the frame still being drawn must be in the list too.
    ASSERT_EQ(device->writeDrawList(folder), "");
    const std::string lua = [&] {
        std::ifstream in(folder + "/draws.lua");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }();
    std::smatch drawn;
    // The number is read from the list instead of assumed, since how many pictures came before
    // depends on when an address was reused.
    ASSERT_TRUE(std::regex_search(lua, drawn, std::regex("kind = \"picture\", texture = (\\d+),"))) << lua;
    const std::string id = drawn[1].str();
    std::size_t pictures = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        pictures += entry.path().filename().string().rfind("texture", 0) == 0;
    EXPECT_EQ(pictures, 1u) << "only the picture drawn is written";
    const PngLoadResult written = loadPng(folder + "/texture" + id + ".png");
    ASSERT_TRUE(written.ok()) << written.error;
    EXPECT_EQ(written.image.bytes(), Image(2, 2, red).bytes());
}

TEST_F(DrawListTest, WritingWithoutRecordingSaysSo) {
    // The returned text is the error, and an empty one means success, as the tests above rely on.
    EXPECT_NE(device->writeDrawList("/nonexistent-folder/frame"), "");
}

}  // namespace
}  // namespace core
