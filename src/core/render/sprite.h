// Sprite: a picture for sprite renderers, with its size in world units.
//
// A sprite holds its pixels in memory and is drawn at pixels / pixelsPerUnit
// world units. Sprites come from PNG files (`<data>/sprites/<name>.png`, the
// asset loader that installRendering registers) or are made in code from an
// Image, which is how the game's generated art gets on screen. The texture
// is uploaded on first draw, to the device that draws it; a sprite drawn by
// a second device (another engine in the same process) uploads again there.
//
// A sprite asset read from a PNG knows its size from the file's header and
// decodes its pixels only when they are first needed (drawn or read): a
// scene names far more pictures than its first frame shows, and a headless
// run shows none, so decoding them all at load would only delay the start.
// The frame that first draws them has them decoded on helper threads meanwhile
// (SpriteDecoder below).
//
// A window's device draws from its own copy of the pixels (the texture), so
// a sprite read from a file lets its decoded pixels go once uploaded to one
// and keeps only the file: image() decodes them again should anything ask
// (a second device, a read of the pixels). An offscreen device draws from
// the pixels themselves, and a sprite made from an Image has no file to go
// back to: both keep them.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/math/vec.h"
#include "core/render/image.h"
#include "core/render/png_file.h"

namespace core {

class DataFiles;

class RenderDevice;
class Texture;

class Sprite {
public:
    static constexpr float defaultPixelsPerUnit = 100;

    // `pixelsPerUnit` at or below zero is taken as the default.
    explicit Sprite(Image image, float pixelsPerUnit = defaultPixelsPerUnit, std::string name = {});
    static std::shared_ptr<Sprite> fromImage(Image image, float pixelsPerUnit = defaultPixelsPerUnit,
                                             std::string name = {});
    // A sprite of the PNG `bytes` (named `label` in errors), whose header
    // declared `size`, decoded on first use.
    static std::shared_ptr<Sprite> fromPngBytes(std::string bytes, std::string label, PngHeader size,
                                                float pixelsPerUnit = defaultPixelsPerUnit, std::string name = {});

    const std::string& name() const { return name_; }
    // The pixels, decoded now if the sprite waits on its file; empty when that
    // file could not be decoded (`decodeError` says why).
    const Image& image() const;
    // Whether the decoded pixels are held in memory now (false while waiting
    // on the file, and once let go after upload to a window's device).
    bool holdsPixels() const;
    // Why the sprite's file could not be decoded, naming it; empty otherwise,
    // and always empty before the first use.
    const std::string& decodeError() const { return decodeError_; }
    // Whether the sprite's file is still to be decoded.
    bool waitsForDecode() const { return pendingDecode_.load(std::memory_order_acquire); }
    // Decodes the file now if the sprite still waits on it; true when it did
    // (or another thread did it meanwhile).
    bool decodePending() const {
        if (!waitsForDecode()) return false;
        decodeNow();
        return true;
    }
    float pixelsPerUnit() const { return pixelsPerUnit_; }
    // Width and height in world units.
    Vec2 worldSize() const;

    // The texture on `device`, uploaded on first use. Null when the image is
    // empty, its file cannot be decoded or a device refused it; a refused or
    // undecodable image is not offered again, so the device logs it once
    // rather than every frame. Uploaded to a window's device, a sprite read
    // from a file lets its decoded pixels go.
    std::shared_ptr<Texture> texture(RenderDevice& device) const;

private:
    friend class SpriteDecoder;
    void decodeNow() const;
    // Decodes pending_ into image_ (or decodeError_), under decoding_.
    void decodeFile() const;

    std::string name_;
    mutable Image image_;
    int width_;
    int height_;
    float pixelsPerUnit_;
    // The PNG still to decode, and the file it came from; kept once decoded
    // (the pixels can be let go and decoded again), cleared when it could not
    // be; unused for sprites made from an Image. A
    // SpriteDecoder's thread may decode it while the sprite's own thread
    // draws: the decoding, and what it fills in, is under the mutex, and the
    // flag is cleared (released) only after.
    mutable std::string pending_;
    mutable std::string pendingLabel_;
    mutable std::atomic<bool> pendingDecode_{false};
    mutable std::mutex decoding_;
    mutable std::string decodeError_;
    // The pixels were let go after upload; image() decodes pending_ again.
    mutable bool released_ = false;
    mutable std::shared_ptr<Texture> texture_;
    mutable bool refused_ = false;
};

// Decodes sprites' files on helper threads while the caller goes on drawing:
// a scene's first frame shows many pictures, and decoded one by one as each
// is drawn they would delay it by their sum. A sprite the caller uses
// meanwhile is decoded by whichever thread comes to it first, the other
// waiting for it. The sprites must outlive the decoder, which waits for its
// threads in finish() and when destroyed.
class SpriteDecoder {
public:
    SpriteDecoder() = default;
    SpriteDecoder(const SpriteDecoder&) = delete;
    SpriteDecoder& operator=(const SpriteDecoder&) = delete;
    ~SpriteDecoder() { finish(); }

    // Starts on those of `sprites` still waiting, the largest first, with up
    // to 7 threads (none on a single core, or when none can be started: the
    // sprites then decode when first used, as ever). No sprite may be listed
    // twice; a decoder starts once.
    void start(std::vector<const Sprite*> sprites);
    // Waits until every listed sprite is decoded.
    void finish();
    // The sprites it was started on (those that were waiting).
    const std::vector<const Sprite*>& sprites() const { return sprites_; }

private:
    std::vector<const Sprite*> sprites_;
    std::atomic<std::size_t> next_{0};
    std::vector<std::thread> threads_;
};

// What the pictures of one engine may take decoded, all together: each picture
// is within the caps of png_file.h, but many of them (a small archive of
// large, plain pictures) could still take gigabytes. A picture is counted by
// the size its header announces when it is loaded, before it is decoded, so
// that one past the budget is refused with its file instead of running the
// game out of memory. The assets are kept for the engine's life, so the sum
// of every scene's pictures is what counts.
class PictureBudget {
public:
    static constexpr std::uint64_t defaultLimit = std::uint64_t{256} << 20;
    explicit PictureBudget(std::uint64_t limit = defaultLimit) : limit_(limit) {}
    // Takes `bytes` from the budget; false, taking nothing, when they do not fit.
    bool take(std::uint64_t bytes);
    std::uint64_t used() const { return used_.load(); }
    std::uint64_t limit() const { return limit_; }

private:
    std::uint64_t limit_;
    std::atomic<std::uint64_t> used_{0};
};

// The sprite asset `name` from `sprites/<name>.png` of `files`. Names may
// name subfolders ("ui/arrow") but never leave the folder. Null with `error`
// filled when the name is not acceptable or the file cannot be read, is not a
// PNG, announces a size past the caps of png_file.h, or (with `budget`) would
// take more of it than is left.
std::shared_ptr<Sprite> loadSpriteAsset(DataFiles& files, const std::string& name, std::string& error,
                                        PictureBudget* budget = nullptr);

}  // namespace core
