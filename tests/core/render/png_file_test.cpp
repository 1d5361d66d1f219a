// PNG files written and read back exactly, and the failures reported by name.
#include "core/render/png_file.h"

#include <gtest/gtest.h>
#include <zlib.h>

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

// The zlib stream a PNG file's IDAT chunks hold, laid end to end.
std::string idatStream(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string stream;
    for (std::size_t at = 8; at + 12 <= bytes.size();) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
        const std::size_t length = (std::size_t{p[0]} << 24) | (std::size_t{p[1]} << 16) | (std::size_t{p[2]} << 8) | p[3];
        if (bytes.compare(at + 4, 4, "IDAT") == 0) stream.append(bytes, at + 8, length);
        at += 12 + length;
    }
    return stream;
}

// A frame-sized picture is compressed in strips on several threads: laid end
// to end they must still make one stream that decodes to every pixel, for
// strips of equal and of unequal heights and a strip's rows of both flat
// runs and noise.
TEST(PngFile, LargePicturesRoundTripThroughTheirStrips) {
    testing::ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    const struct {
        int width, height;
    } sizes[] = {{540, 960}, {33, 1001}, {1, 129}};
    for (const auto& size : sizes) {
        Image image(size.width, size.height, {40, 44, 52, 255});
        std::uint32_t noise = 12345;
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x)
                if ((y / 50) % 2 == 1) {
                    noise = noise * 1664525u + 1013904223u;
                    image.set(x, y, {static_cast<std::uint8_t>(noise >> 24), static_cast<std::uint8_t>(noise >> 16),
                                     static_cast<std::uint8_t>(noise >> 8), static_cast<std::uint8_t>(x + y)});
                }
        const std::string path = (dir.path() / "frame.png").string();
        const PngSaveResult saved = savePng(image, path);
        ASSERT_TRUE(saved.ok()) << saved.error;
        const PngLoadResult loaded = loadPng(path);
        ASSERT_TRUE(loaded.ok()) << size.width << "x" << size.height << ": " << loaded.error;
        EXPECT_EQ(loaded.image.width(), size.width);
        EXPECT_EQ(loaded.image.height(), size.height);
        EXPECT_TRUE(loaded.image.bytes() == image.bytes()) << size.width << "x" << size.height;
        // The decoder above trusts the chunks' CRCs; zlib itself checks the
        // stream's own checksum, which other programs reading it may too.
        const std::string stream = idatStream(path);
        std::vector<unsigned char> raw(static_cast<std::size_t>(size.height) * (size.width * 4 + 1) + 1);
        uLongf rawSize = static_cast<uLongf>(raw.size());
        EXPECT_EQ(uncompress(raw.data(), &rawSize, reinterpret_cast<const Bytef*>(stream.data()),
                             static_cast<uLong>(stream.size())),
                  Z_OK)
            << size.width << "x" << size.height;
        EXPECT_EQ(rawSize + 1, raw.size());
    }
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
