// Font chains: which face a glyph comes from, what a missing font falls back
// to, and that each kind of font trouble is reported once.
#include "core/render/font.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/render/render_device.h"
#include "render_test_support.h"

namespace core {
namespace {

// Loads fonts that are present, missing or broken and checks which font file serves a character,
// how large text measures and how often the log hears of trouble. Font::load gives back a usable
// object even when no file opens, so the tests ask empty() instead of checking for null.
// Characters go through a chain, the game's font first and then the fallbacks, and facePaths()
// shows which of them have been opened so far. Two loads share one log where a repeated warning
// must be held back.
TEST(Font, MissingPathFallsBackToTheCjkFontAndSaysSoOnce) {
    testing::QuietLog log;
    auto first = Font::load("/missing/game-font.ttf", log);
    auto second = Font::load("/missing/other-font.ttf", log);
    ASSERT_FALSE(first->empty());
    EXPECT_EQ(first->facePaths().front(), testing::cjkFontPath);
    EXPECT_EQ(first->faceFor(U'分'), testing::cjkFontPath);
    EXPECT_EQ(log.count("/missing/game-font.ttf"), 1u);
    EXPECT_EQ(log.count("cannot be loaded"), 1u) << "two missing fonts in a row, one warning";
}

TEST(Font, FileThatIsNotAFontFallsBackToo) {
    testing::QuietLog log;
    testing::ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string path = (dir.path() / "broken.ttf").string();
    // The file exists and can be opened, so loading fails on its contents and not on its path.
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("definitely not a font", f);
    std::fclose(f);

    auto font = Font::load(path, log);
    ASSERT_FALSE(font->empty());
    EXPECT_EQ(font->facePaths().front(), testing::cjkFontPath);
    EXPECT_EQ(log.count(path), 1u);
}

TEST(Font, LatinGameFontBorrowsChineseGlyphsFromTheSystemFont) {
    testing::QuietLog log;
    auto font = Font::load(testing::latinFontPath, log);
    EXPECT_EQ(font->faceFor(U'S'), testing::latinFontPath);
    EXPECT_EQ(font->faceFor(U'数'), testing::cjkFontPath);
    EXPECT_TRUE(font->providesGlyph(U'最'));
    EXPECT_TRUE(log.lines().empty()) << log.lines().front().text;

    // Mixed text: both runs share one line, so the box is one line tall.
    const Vec2 latin = font->measure("Score", 20);
    const Vec2 mixed = font->measure("Score 分数", 20);
    // Two glyphs at size 20 are about 40 pixels wide; 0.9 of that asks for at least 36 more than
    // "Score" alone, and the space only adds to it.
    EXPECT_GT(mixed.x, latin.x + 2 * 20 * 0.9f) << "two CJK glyphs about one em each";
    // A second line would nearly double the height; 1.6 leaves room for a system face somewhat
    // taller than the Latin one.
    EXPECT_LT(mixed.y, latin.y * 1.6f);
}

// The fallbacks open only when a glyph needs one, in the chain's order: a
// game font that has every glyph the game shows never opens a system face.
TEST(Font, FallbacksOpenOnlyWhenAGlyphNeedsThem) {
    testing::QuietLog log;
    // This chain takes the place of the default one. The missing file comes first so that the
    // search has to step over it to reach the CJK font.
    auto font = Font::load(testing::latinFontPath, log, {"/missing/first.ttf", testing::cjkFontPath, testing::latinFontPath});
    EXPECT_EQ(font->facePaths(), (std::vector<std::string>{testing::latinFontPath}));
    EXPECT_EQ(font->measure("Score", 20).x > 0, true);
    EXPECT_EQ(font->facePaths().size(), 1u) << "Latin text needs no fallback";
    EXPECT_EQ(font->faceFor(U'分'), testing::cjkFontPath) << "the missing file passed over";
    EXPECT_EQ(font->facePaths(), (std::vector<std::string>{testing::latinFontPath, testing::cjkFontPath}));
    // A private-use character, chosen because the faces here lack it: the search runs to the end
    // of the chain and then settles on the primary face.
    EXPECT_FALSE(font->providesGlyph(U'\U0010FFFD')) << "in no face: every one tried";
    EXPECT_EQ(font->faceFor(U'\U0010FFFD'), testing::latinFontPath) << "the primary face draws its box";
    // A fallback that cannot be opened is passed over without a message as long as the game's own
    // font loaded.
    EXPECT_TRUE(log.lines().empty()) << log.lines().front().text;
}

TEST(Font, NoFontAtAllDrawsNothingAndSaysSoOnce) {
    testing::QuietLog log;
    auto font = Font::load("/missing/a.ttf", log, {"/missing/b.ttf"});
    auto again = Font::load("/missing/c.ttf", log, {});
    EXPECT_TRUE(font->empty());
    EXPECT_TRUE(again->empty());
    // Both loads end with no face, yet the shared log holds one message for the two.
    EXPECT_EQ(log.count("no font found"), 1u);
    EXPECT_EQ(log.count("cannot be loaded"), 0u) << "the one message that matters is that there is no font";
    EXPECT_EQ(font->faceFor(U'A'), "");
    EXPECT_EQ(font->measure("分数", 20), (Vec2{}));

    auto device = RenderDevice::createOffscreen(40, 20, log);
    ASSERT_NE(device, nullptr);
    device->clear({0, 0, 0, 1});
    const Rect box = device->drawText(font, "分数 123", {0, 0}, 16, {1, 1, 1, 1});
    EXPECT_TRUE(box.empty());
    EXPECT_EQ(device->measureText(font, "x", 16), (Vec2{}));
    // A null font is accepted and treated like an empty one: nothing is drawn and the box is
    // empty.
    EXPECT_EQ(device->drawText(nullptr, "x", {0, 0}, 16, {1, 1, 1, 1}), (Rect{}));
    EXPECT_TRUE(testing::pixelNear(device->readPixels(), 5, 10, testing::black));
}

TEST(Font, MeasureHandlesLinesSizesAndOddInput) {
    testing::QuietLog log;
    auto font = Font::load(testing::latinFontPath, log);
    const Vec2 one = font->measure("Best", 20);
    ASSERT_GT(one.x, 0);
    // The width is that of the widest line, here the same for both, while the height grows with
    // the number of lines.
    const Vec2 two = font->measure("Best\nBest", 20);
    EXPECT_EQ(two.x, one.x);
    EXPECT_GT(two.y, 1.8f * one.y);
    EXPECT_GT(font->measure("Best", 40).x, 1.8f * one.x);

    EXPECT_EQ(font->measure("", 20), (Vec2{}));
    // The literal is split because "\xfeb" would be read as one longer hex escape. The bytes ff
    // and fe cannot occur in UTF-8, and e5 opens a three-byte character that the end of the string
    // cuts off.
    EXPECT_GT(font->measure("a\xff\xfe" "b\xe5", 20).x, 0) << "malformed UTF-8 still measures";
    EXPECT_GT(font->measure("a", 0).x, 0) << "sizes below one pixel are clamped";
    EXPECT_GT(font->measure("a", 100000).x, 0) << "huge sizes are clamped";

    const Image rendered = font->render("Best\nBest", 20);
    // render() and measure() must agree to the pixel, or text would be cut off or padded against
    // the box worked out for it.
    EXPECT_EQ(rendered.width(), static_cast<int>(two.x));
    EXPECT_EQ(rendered.height(), static_cast<int>(two.y));
}

}  // namespace
}  // namespace core
