// Pictures on a window: decoded for the frame that first shows them, uploaded
// at once, and their decoded copy let go (the window's device keeps its
// own); those not shown yet decoded in the frames after, before they are
// needed. Offscreen devices draw from the pixels themselves and keep them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "core/render/png_file.h"
#include "core/render/sprite.h"
#include "core/render/texture.h"
#include "core/kernel/assets.h"
#include "render_world_support.h"

namespace core {
namespace {

Image pattern(int width, int height, int seed) {
    Image image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.set(x, y, {static_cast<std::uint8_t>(x * 5 + seed), static_cast<std::uint8_t>(y + seed), 40, 255});
    return image;
}

std::string pngOf(const std::filesystem::path& path, const Image& image) {
    EXPECT_TRUE(savePng(image, path.string()).ok());
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::unique_ptr<RenderDevice> dummyWindow(Log& log) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    return RenderDevice::createWindow("picture test", 200, 100, false, false, log);
}

TEST(PictureUpload, AWindowLetsTheDecodedCopyGoAndAnyLaterReaderGetsThePixelsAgain) {
    testing::ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    testing::QuietLog log;
    auto window = dummyWindow(log);
    ASSERT_NE(window, nullptr);
    auto offscreen = RenderDevice::createOffscreen(50, 50, log);
    ASSERT_NE(offscreen, nullptr);
    const Image expected = pattern(40, 30, 3);
    const std::string file = pngOf(dir.path() / "p.png", expected);

    auto fromFile = Sprite::fromPngBytes(file, "p.png", {40, 30});
    EXPECT_FALSE(fromFile->holdsPixels()) << "waits on its file";
    ASSERT_NE(fromFile->texture(*window), nullptr);
    EXPECT_FALSE(fromFile->holdsPixels()) << "uploaded to a window: the decoded copy is gone";
    EXPECT_EQ(fromFile->texture(*window), fromFile->texture(*window)) << "uploaded once";
    // A second device (offscreen, as a screenshot's) needs the pixels: decoded again, the same.
    ASSERT_NE(fromFile->texture(*offscreen), nullptr);
    EXPECT_TRUE(fromFile->holdsPixels()) << "an offscreen device draws from them";
    EXPECT_TRUE(fromFile->image().bytes() == expected.bytes());
    EXPECT_TRUE(fromFile->decodeError().empty());

    // Made in code: no file to go back to, so the pixels stay.
    auto made = Sprite::fromImage(expected);
    ASSERT_NE(made->texture(*window), nullptr);
    EXPECT_TRUE(made->holdsPixels());

    // A file that cannot be decoded says so once, uploads nothing, keeps nothing.
    auto broken = Sprite::fromPngBytes(file.substr(0, 33) + "not the compressed rows", "broken.png", {40, 30});
    EXPECT_EQ(broken->texture(*window), nullptr);
    EXPECT_EQ(broken->texture(*window), nullptr);
    EXPECT_EQ(log.count("broken.png"), 1u);
    EXPECT_FALSE(broken->holdsPixels());
}

// A scene with two pictures it shows and one on a hidden object, drawn in a
// window: the first frame decodes
// and uploads the shown ones and leaves the hidden one waiting; the frames
// after decode and upload that one before the object shows, so the frame that
// shows it has it ready.
TEST(PictureUpload, TheFirstFrameDecodesWhatItShowsAndTheFramesAfterTheRestBeforeTheyAreShown) {
    testing::ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::filesystem::path root = dir.path() / "data";
    std::filesystem::create_directories(root / "sprites");
    for (const char* name : {"shown", "also_shown", "hidden"}) pngOf(root / "sprites" / (std::string(name) + ".png"), pattern(60, 40, name[0]));

    testing_support::TestEngine t(testing::withDataRoot(root));
    auto window = dummyWindow(t->log());
    ASSERT_NE(window, nullptr);
    installRendering(t.engine(), std::move(window));
    t.loadScene(std::string(R"({"objects": [)") + testing::cameraObject + R"(,
      {"name": "A", "components": [{"type": "SpriteRenderer", "sprite": "shown"}]},
      {"name": "B", "position": [3, 0, 0], "components": [{"type": "SpriteRenderer", "sprite": "also_shown"}]},
      {"name": "Panel", "active": false, "components": [{"type": "SpriteRenderer", "sprite": "hidden"}]}]})");
    auto sprite = [&](const char* name) { return t->assets().get<Sprite>(name); };
    ASSERT_TRUE(sprite("shown") && sprite("also_shown") && sprite("hidden"));
    EXPECT_TRUE(sprite("hidden")->waitsForDecode());

    RenderSystem& system = *t->system<RenderSystem>();
    system.render();
    for (const char* name : {"shown", "also_shown"}) {
        EXPECT_FALSE(sprite(name)->waitsForDecode()) << name;
        EXPECT_FALSE(sprite(name)->holdsPixels()) << name << ": uploaded, its decoded copy gone";
        EXPECT_NE(sprite(name)->texture(system.device()), nullptr) << name;
    }
    EXPECT_TRUE(sprite("hidden")->waitsForDecode()) << "not shown by the first frame: left for later";

    system.render();
    EXPECT_FALSE(sprite("hidden")->waitsForDecode()) << "decoded after a frame, before it is shown";
    EXPECT_FALSE(sprite("hidden")->holdsPixels()) << "and uploaded at once";
    t.object("Panel").setActive(true);
    system.render();
    EXPECT_TRUE(sprite("hidden")->decodeError().empty());
}

}  // namespace
}  // namespace core
