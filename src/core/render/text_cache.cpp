/*
 * A list ordered by use owns the entries, and a hash index points into it. A hit in find moves to
 * the front; insert adds there and evicts from the back. Removals of single entries go through
 * erase, which keeps list, index and texel sum in step.
 */
#include "core/render/text_cache.h"

#include "core/render/texture.h"

namespace core {

std::int64_t TextCache::texelsOf(const Entry& entry) {
    if (!entry.texture) return 0;
    return static_cast<std::int64_t>(entry.texture->width()) * entry.texture->height();
}

std::shared_ptr<Texture> TextCache::find(const std::shared_ptr<Font>& font, int pixelSize, std::string_view text,
                                         int outline) {
    const auto found = index_.find(Key{font.get(), pixelSize, outline, text});
    if (found == index_.end()) return nullptr;
    const List::iterator it = found->second;
    if (it->font.expired()) {
        erase(it);
        return nullptr;
    }
    // Splicing relinks the node without moving it, so the index's iterator and string view stay
    // valid.
    entries_.splice(entries_.begin(), entries_, it);
    return it->texture;
}

void TextCache::insert(const std::shared_ptr<Font>& font, int pixelSize, std::string_view text,
                       std::shared_ptr<Texture> texture, int outline) {
    const auto found = index_.find(Key{font.get(), pixelSize, outline, text});
    // The old entry must go first: emplace ignores a key already present, leaving the new entry
    // unindexed.
    if (found != index_.end()) erase(found->second);

    entries_.push_front({font.get(), font, pixelSize, outline, std::string(text), std::move(texture)});
    const Entry& entry = entries_.front();
    // The key views the entry's own string, since the caller's text may not outlive this call.
    index_.emplace(Key{entry.fontKey, entry.pixelSize, entry.outline, entry.text}, entries_.begin());
    texels_ += texelsOf(entry);

    // The newest entry always stays, even when it alone is over the texel bound.
    while (entries_.size() > 1 && (entries_.size() > maxEntries_ || texels_ > maxTexels_)) {
        erase(std::prev(entries_.end()));
    }
}

void TextCache::erase(List::iterator it) {
    texels_ -= texelsOf(*it);
    // Unindexed before the node goes, because the key views its string.
    index_.erase(Key{it->fontKey, it->pixelSize, it->outline, it->text});
    entries_.erase(it);
}

void TextCache::clear() {
    index_.clear();
    entries_.clear();
    texels_ = 0;
}

}  // namespace core
