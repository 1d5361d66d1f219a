// The text cache's bounds and its guard against fonts that have died.
#include "core/render/text_cache.h"

#include <gtest/gtest.h>

#include "core/render/font.h"
#include "core/render/render_device.h"
#include "core/render/texture.h"
#include "render_test_support.h"

namespace core {
namespace {

// Supplies a real device and font, with blank textures standing in for drawn text, so a test sets
// the texel cost of an entry by its size: w * h. `log` is declared first because members are
// destroyed in reverse order, and the device and font were both given it.
class TextCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        device = RenderDevice::createOffscreen(8, 8, log);
        ASSERT_NE(device, nullptr);
        font = Font::load(testing::latinFontPath, log);
    }
    std::shared_ptr<Texture> texture(int w, int h) { return device->createTexture(Image(w, h, testing::white)); }

    testing::QuietLog log;
    std::unique_ptr<RenderDevice> device;
    std::shared_ptr<Font> font;
};

TEST_F(TextCacheTest, EvictsTheLeastRecentlyUsedPastTheEntryBound) {
    // Room for two entries. By order of insertion "a" would be the one to go; looking it up makes
    // "b" the oldest, which tells recent use from age.
    TextCache cache(2);
    cache.insert(font, 10, "a", texture(1, 1));
    cache.insert(font, 10, "b", texture(1, 1));
    ASSERT_NE(cache.find(font, 10, "a"), nullptr);  // "a" is now the most recent
    cache.insert(font, 10, "c", texture(1, 1));
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_NE(cache.find(font, 10, "a"), nullptr);
    EXPECT_EQ(cache.find(font, 10, "b"), nullptr) << "oldest entry should have gone";
    EXPECT_NE(cache.find(font, 10, "c"), nullptr);
    EXPECT_EQ(cache.find(font, 11, "a"), nullptr) << "size is part of the key";
}

TEST_F(TextCacheTest, EvictsPastTheTexelBoundButKeepsTheNewest) {
    TextCache cache(100, 100);
    cache.insert(font, 10, "small", texture(5, 5));
    cache.insert(font, 10, "medium", texture(10, 5));
    EXPECT_EQ(cache.texels(), 75);
    // The new entry alone takes 20 * 20 = 400 texels, four times the bound. Both older entries go,
    // yet the newest stays, so the bound can be exceeded by a single large text.
    cache.insert(font, 10, "big", texture(20, 20));
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_NE(cache.find(font, 10, "big"), nullptr);
    EXPECT_EQ(cache.texels(), 400);
}

TEST_F(TextCacheTest, ReinsertingReplacesAndEntriesOfDeadFontsAreDropped) {
    TextCache cache;
    cache.insert(font, 10, "x", texture(1, 1));
    auto replacement = texture(2, 2);
    cache.insert(font, 10, "x", replacement);
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(cache.find(font, 10, "x"), replacement);

    // A font that dies and a new one made at its address must not share text.
    cache.clear();
    auto doomed = Font::load(testing::latinFontPath, log);
    cache.insert(doomed, 10, "y", texture(1, 1));
    // The pointer must be taken before the reset, when the address is still known. Its empty
    // deleter means it owns nothing and does not keep the font alive; afterwards it dangles and
    // may be compared but not dereferenced.
    const std::shared_ptr<Font> sameAddress(doomed.get(), [](Font*) {});  // stands in for the newcomer
    doomed.reset();
    EXPECT_EQ(cache.find(sameAddress, 10, "y"), nullptr);
    // The failed lookup also removed the dead font's entry.
    EXPECT_EQ(cache.size(), 0u);
}

}  // namespace
}  // namespace core
