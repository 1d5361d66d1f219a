// PreparedCopies: the pictures the render device keeps so that SDL's
// software renderer does not make them afresh on every draw.
//
// That renderer draws a scaled or mirrored picture through an intermediate
// picture the size of the destination, made on every draw (a backdrop wider
// than the screen costs tens of megabytes a frame; a mirrored draw allocates
// its picture each time). For a draw asked for in two frames running, the
// device keeps that very intermediate as a texture and copies it 1:1 from
// then on: the same pixels, made once. When SDL makes one and how is in
// software_copy.h; this is only the bookkeeping: which draws were asked for,
// which copies are kept, and the budget.
//
// A copy is kept while it is drawn: whatever was not drawn in the frame just
// finished goes, as does every copy of a texture that is gone.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/render/flip.h"
#include "core/render/rect.h"
#include "core/render/texture.h"

namespace core {

class PreparedCopies {
public:
    // At most this many draws remembered, and this many bytes of pictures
    // kept (a full-height backdrop at 1080×1920 alone takes about 40 MB).
    static constexpr std::size_t maxDraws = 64;
    static constexpr std::size_t maxBytes = std::size_t{256} << 20;

    // The copy kept for drawing texels `area` of `source` at `width` ×
    // `height` mirrored by `flip` in frame `frame`, or null: SDL draws it
    // itself this time. The first frame that asks only remembers the draw; a
    // later frame's ask makes the copy with `make()` (a shared_ptr<Texture>,
    // null when it cannot be made, which is then not tried again) when the
    // budget has room for it.
    template <class Make>
    Texture* find(const Texture& source, PixelArea area, int width, int height, Flip flip, std::uint64_t frame,
                  Make&& make);

    // Forgets what was not drawn in the frame before `frame`, and every copy
    // of a texture that is gone. Called as `frame` starts.
    void forgetStale(std::uint64_t frame);

    // Lets every copy go (the device does so before its renderer ends).
    void clear() {
        entries_.clear();
        bytes_ = 0;
    }

    std::size_t kept() const;               // copies held now
    int made() const { return made_; }      // copies made since the device was

private:
    struct Entry {
        const Texture* source;
        std::weak_ptr<const Texture> alive;
        PixelArea area;  // the source texels
        int width, height;
        Flip flip;
        std::shared_ptr<Texture> copy;  // null until asked for in a second frame, or when it could not be made
        bool refused = false;
        std::uint64_t firstFrame, lastFrame;
        std::size_t bytes() const { return copy ? pictureBytes(width, height) : 0; }
    };
    static std::size_t pictureBytes(int width, int height) {
        return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    }

    std::vector<Entry> entries_;
    std::size_t bytes_ = 0;
    int made_ = 0;
};

template <class Make>
Texture* PreparedCopies::find(const Texture& source, PixelArea area, int width, int height, Flip flip,
                              std::uint64_t frame, Make&& make) {
    const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
        return e.source == &source && e.area == area && e.width == width && e.height == height && e.flip == flip &&
               !e.alive.expired();
    });
    if (found == entries_.end()) {
        if (entries_.size() < maxDraws)
            entries_.push_back({&source, source.weak_from_this(), area, width, height, flip, nullptr, false, frame, frame});
        return nullptr;
    }
    Entry& entry = *found;
    entry.lastFrame = frame;
    if (!entry.copy) {
        const std::size_t bytes = pictureBytes(width, height);
        if (entry.refused || entry.firstFrame == frame || bytes_ + bytes > maxBytes) return nullptr;
        entry.copy = make();
        if (!entry.copy) {
            entry.refused = true;
            return nullptr;
        }
        bytes_ += bytes;
        ++made_;
    }
    return entry.copy.get();
}

}  // namespace core
