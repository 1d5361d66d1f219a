// Sprites decoded on helper threads while their own thread uses some of them:
// each decoded once, to its own pixels, whichever thread comes to it first.
#include "core/render/sprite.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/render/png_file.h"
#include "render_test_support.h"

namespace core {
namespace {

// A picture of its own: every sprite's pixels differ from every other's.
Image pattern(int width, int height, int seed) {
    Image image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.set(x, y, {static_cast<std::uint8_t>(x * 7 + seed), static_cast<std::uint8_t>(y * 3 + seed * 5),
                             static_cast<std::uint8_t>(seed), static_cast<std::uint8_t>(255 - (x + y) % 64)});
    return image;
}

std::string pngBytes(const testing::ScratchDir& dir, const Image& image) {
    const std::string path = (dir.path() / "picture.png").string();
    EXPECT_TRUE(savePng(image, path).ok());
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SpriteDecoder, EverySpriteGetsItsOwnPixelsWhileItsThreadUsesSomeMeanwhile) {
    testing::ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    const struct {
        int width, height;
    } sizes[] = {{300, 200}, {1, 1}, {64, 512}, {128, 128}, {17, 3}, {400, 400}, {96, 96}, {8, 8}, {250, 40}};
    std::vector<Image> expected;
    std::vector<std::shared_ptr<Sprite>> sprites;
    for (const auto& size : sizes) {
        expected.push_back(pattern(size.width, size.height, static_cast<int>(expected.size())));
        const std::string label = "picture" + std::to_string(sprites.size()) + ".png";
        sprites.push_back(Sprite::fromPngBytes(pngBytes(dir, expected.back()), label, {size.width, size.height}));
    }
    // Sound header, damaged picture data.
    std::string damaged = pngBytes(dir, pattern(50, 50, 99)).substr(0, 33) + "not the compressed rows";
    auto broken = Sprite::fromPngBytes(damaged, "damaged.png", {50, 50});

    std::vector<const Sprite*> listed{broken.get()};
    for (const auto& s : sprites) listed.push_back(s.get());
    SpriteDecoder decoder;
    decoder.start(listed);
    // Meanwhile this thread draws some of them, from the far end of the list.
    for (std::size_t i = sprites.size(); i-- > 0;)
        if (i % 2 == 0) EXPECT_TRUE(sprites[i]->image().bytes() == expected[i].bytes()) << "sprite " << i;
    decoder.finish();

    for (std::size_t i = 0; i < sprites.size(); ++i) {
        EXPECT_FALSE(sprites[i]->waitsForDecode()) << "sprite " << i;
        EXPECT_TRUE(sprites[i]->decodeError().empty()) << sprites[i]->decodeError();
        EXPECT_TRUE(sprites[i]->image().bytes() == expected[i].bytes()) << "sprite " << i;
    }
    EXPECT_FALSE(broken->waitsForDecode());
    EXPECT_TRUE(broken->image().empty());
    EXPECT_NE(broken->decodeError().find("damaged.png"), std::string::npos) << broken->decodeError();
}

}  // namespace
}  // namespace core
