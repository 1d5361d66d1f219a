// TextCache: rendered text kept as textures, least recently used first out.
//
// Keyed by (font, pixel size, outline, text) only: glyphs are rendered white
// and the colour is applied as a tint at draw time, so text that fades or
// flashes every frame still hits the cache. An outlined text keeps two
// entries, its silhouette (outline > 0) and its plain glyphs (outline 0). Bounded by entry count and by texels so
// that a score counting up cannot grow it without end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace core {

class Font;
class Texture;

class TextCache {
public:
    explicit TextCache(std::size_t maxEntries = 256, std::int64_t maxTexels = 4 * 1024 * 1024)
        : maxEntries_(maxEntries), maxTexels_(maxTexels) {}

    // The cached texture, or null. An entry whose font has died is dropped here,
    // so a new font at the same address never sees an old font's text.
    std::shared_ptr<Texture> find(const std::shared_ptr<Font>& font, int pixelSize, std::string_view text,
                                  int outline = 0);
    // Stores `texture` as most recent and evicts the oldest entries past the bounds.
    void insert(const std::shared_ptr<Font>& font, int pixelSize, std::string_view text,
                std::shared_ptr<Texture> texture, int outline = 0);
    void clear();

    std::size_t size() const { return entries_.size(); }
    std::int64_t texels() const { return texels_; }

private:
    struct Entry {
        const Font* fontKey;
        std::weak_ptr<Font> font;
        int pixelSize;
        int outline;
        std::string text;
        std::shared_ptr<Texture> texture;
    };
    // Views into the Entry's own string: list nodes never move, so the view
    // stays valid as long as the entry, and lookups need no allocation.
    struct Key {
        const Font* font;
        int pixelSize;
        int outline;
        std::string_view text;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            std::size_t h = std::hash<std::string_view>{}(k.text);
            h ^= std::hash<const void*>{}(k.font) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
            h ^= std::hash<int>{}(k.pixelSize) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
            h ^= std::hash<int>{}(k.outline) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
            return h;
        }
    };
    using List = std::list<Entry>;

    void erase(List::iterator it);
    static std::int64_t texelsOf(const Entry& entry);

    std::size_t maxEntries_;
    std::int64_t maxTexels_;
    std::int64_t texels_ = 0;
    List entries_;  // most recent first
    std::unordered_map<Key, List::iterator, KeyHash> index_;
};

}  // namespace core
