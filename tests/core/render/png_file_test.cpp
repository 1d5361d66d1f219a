// PNG files written and read back exactly, and the failures reported by name.
#include "core/render/png_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "render_test_support.h"

namespace core {
namespace {

TEST(PngFile, RoundTripKeepsEveryChannelIncludingAlpha) {
    testing::ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    Image image(7, 3);  // odd width: rows must not pick up padding
    // The largest values are 216, 240, 255 and 242, so none wraps around in a byte. Pixel (0, 0)
    // has blue 255 under alpha 0: colour must survive even where the pixel is fully transparent.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x)
            image.set(x, y, {static_cast<std::uint8_t>(x * 36), static_cast<std::uint8_t>(y * 120),
                             static_cast<std::uint8_t>(255 - x), static_cast<std::uint8_t>(x * 40 + y)});
    const std::string path = (dir.path() / "gradient.png").string();
    const PngSaveResult saved = savePng(image, path);
    ASSERT_TRUE(saved.ok()) << saved.error;
    const PngLoadResult loaded = loadPng(path);
    ASSERT_TRUE(loaded.ok()) << loaded.error;
    EXPECT_EQ(loaded.image.width(), 7);
    EXPECT_EQ(loaded.image.height(), 3);
    EXPECT_TRUE(loaded.image.bytes() == image.bytes());
}

TEST(PngFile, FailuresNameTheFile) {
    const PngLoadResult missing = loadPng("/no/such/picture.png");
    EXPECT_FALSE(missing.ok());
    // The error has to carry the path, so that a log line alone tells which picture is missing.
    EXPECT_NE(missing.error.find("/no/such/picture.png"), std::string::npos) << missing.error;
    EXPECT_TRUE(missing.image.empty());

    // An image without pixels is refused with an error that gives the reason.
    const PngSaveResult empty = savePng(Image{}, "/tmp/never-written.png");
    EXPECT_FALSE(empty.ok());
    EXPECT_NE(empty.error.find("empty"), std::string::npos) << empty.error;
}

// What the sprite loader trusts to size a picture without decoding it: a
// header that is whole, checksummed and a PNG's, nothing less.
TEST(PngFile, HeaderGivesTheSizeOnlyOfAWholeCheckedPngHeader) {
    testing::ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string good = (dir.path() / "good.png").string();
    ASSERT_TRUE(savePng(Image(7, 3, {9, 8, 7, 255}), good).ok());
    std::ifstream in(good, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being read as the declaration
    // of a function.
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A PNG begins with 8 signature bytes and a 25-byte header chunk: length 4, type 4, data 13,
    // checksum 4. The file has to go past these 33 bytes for the cuts below to mean anything.
    ASSERT_GT(bytes.size(), 33u);

    PngHeader header;
    ASSERT_TRUE(readPngHeader(std::string_view(bytes.data(), bytes.size()), header));
    EXPECT_EQ(header.width, 7);
    EXPECT_EQ(header.height, 3);

    struct Case {
        const char* what;
        std::vector<char> content;
    } cases[] = {
        {"cut inside the image header", {bytes.begin(), bytes.begin() + 32}},
        {"a byte of the size changed under its checksum", bytes},
        {"not a PNG signature", bytes},
        {"another kind of file", {'B', 'M', 0, 0, 0, 0}},
        {"empty", {}},
    };
    // Bytes 16 to 19 hold the width, highest byte first, so this turns 7 into 6. The size still
    // looks sensible, and the checksum alone gives the change away.
    cases[1].content[19] ^= 0x01;
    // Byte 1 is the P of the signature; the header chunk behind it stays whole and correctly
    // checksummed.
    cases[2].content[1] = 'Q';
    for (const Case& c : cases) {
        PngHeader ignored;
        EXPECT_FALSE(readPngHeader(std::string_view(c.content.data(), c.content.size()), ignored)) << c.what;
    }
}

TEST(Image, ColoursRoundAndClampToBytes) {
    // 0.5 * 255 = 127.5 is rounded up to 128, not cut to 127.
    EXPECT_EQ(toRgba8({0, 0.5f, 1, 1}), (Rgba8{0, 128, 255, 255}));
    // Values below 0 and above 1 are held at 0 and 255 instead of wrapping; 0.2 * 255 is 51.
    EXPECT_EQ(toRgba8({-1, 2, 0.2f, 0}), (Rgba8{0, 255, 51, 0}));
    Image image(2, 2);
    image.set(5, 5, {1, 2, 3, 4});  // ignored, not a crash
    // Reading outside the picture gives a default pixel, the counterpart of the ignored write
    // above.
    EXPECT_EQ(image.at(-1, 0), (Rgba8{}));
}

}  // namespace
}  // namespace core
