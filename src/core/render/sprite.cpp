#include "core/render/sprite.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <new>
#include <system_error>

#if defined(__linux__)
#include <sched.h>
#endif

#include <fmt/format.h>

#include "core/data/data_files.h"
#include "core/log/log.h"
#include "core/render/png_file.h"
#include "core/render/render_device.h"
#include "core/render/texture.h"

namespace core {

// The size is read from image_, not from the moved-from parameter, so image_ has to stay declared
// before width_ and height_.
Sprite::Sprite(Image image, float pixelsPerUnit, std::string name)
    : name_(std::move(name)),
      image_(std::move(image)),
      width_(image_.width()),
      height_(image_.height()),
      pixelsPerUnit_(pixelsPerUnit > 0 ? pixelsPerUnit : defaultPixelsPerUnit) {}

std::shared_ptr<Sprite> Sprite::fromImage(Image image, float pixelsPerUnit, std::string name) {
    return std::make_shared<Sprite>(std::move(image), pixelsPerUnit, std::move(name));
}

std::shared_ptr<Sprite> Sprite::fromPngBytes(std::string bytes, std::string label, PngHeader size, float pixelsPerUnit,
                                             std::string name) {
    // The empty image leaves both sizes wrong until the header's are copied in, which lets
    // worldSize() answer before any decoding: 200 x 50 pixels at 100 per unit is 2 x 0.5.
    auto sprite = std::make_shared<Sprite>(Image{}, pixelsPerUnit, std::move(name));
    sprite->width_ = size.width;
    sprite->height_ = size.height;
    sprite->pending_ = std::move(bytes);
    sprite->pendingLabel_ = std::move(label);
    sprite->pendingDecode_ = true;
    return sprite;
}

const Image& Sprite::image() const {
    if (waitsForDecode()) decodeNow();
    if (released_) {
        // Asked again for pixels let go after upload: the file decoded before
        // did so, and would again (short of memory: then it says so).
        std::lock_guard lock(decoding_);
        decodeFile();
        released_ = false;
    }
    return image_;
}

bool Sprite::holdsPixels() const { return !waitsForDecode() && !released_ && !image_.empty(); }

void Sprite::decodeFile() const {
    // Whatever goes wrong stays here, on the thread that decodes (a helper
    // thread's exception would end the game): the sprite is then one that
    // cannot be decoded, and says why when it is drawn.
    try {
        PngLoadResult r = core::decodePng(pending_, pendingLabel_);
        if (r.ok()) image_ = std::move(r.image);
        else decodeError_ = std::move(r.error);
    } catch (const std::bad_alloc&) {
        decodeError_ = pendingLabel_ + ": cannot be decoded: out of memory";
    } catch (const std::exception& e) {
        decodeError_ = pendingLabel_ + ": cannot be decoded: " + e.what();
    }
}

void Sprite::decodeNow() const {
    std::lock_guard lock(decoding_);
    if (!pendingDecode_.load(std::memory_order_relaxed)) return;  // another thread has just done it
    decodeFile();
    // The file stays for decoding again once the pixels are let go after upload.
    if (!decodeError_.empty()) std::string().swap(pending_);
    pendingDecode_.store(false, std::memory_order_release);
}

namespace {
// Cores this process may run on: a process held to fewer than the machine
// has (taskset, a container's share) gains nothing from more threads.
unsigned usableCores() {
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
#endif
    return std::thread::hardware_concurrency();
}
}  // namespace

void SpriteDecoder::start(std::vector<const Sprite*> sprites) {
    constexpr unsigned maxThreads = 7;
    std::erase_if(sprites, [](const Sprite* s) { return !s || !s->waitsForDecode(); });
    // The largest first, so that none of them is left to the end alone.
    std::stable_sort(sprites.begin(), sprites.end(), [](const Sprite* a, const Sprite* b) {
        return std::int64_t{a->width_} * a->height_ > std::int64_t{b->width_} * b->height_;
    });
    sprites_ = std::move(sprites);
    const unsigned cores = usableCores();
    const std::size_t count = std::min<std::size_t>({maxThreads, cores > 1 ? cores - 1 : 0, sprites_.size()});
    for (std::size_t i = 0; i < count; ++i) {
        try {
            threads_.emplace_back([this] {
                // decodeNow keeps its own failures; nothing may leave a helper thread.
                try {
                    for (std::size_t n; (n = next_.fetch_add(1)) < sprites_.size();) sprites_[n]->decodePending();
                } catch (...) {
                }
            });
        } catch (const std::system_error&) {
            break;  // no thread to be had (a process limit): the rest decode when used
        }
    }
}

void SpriteDecoder::finish() {
    for (auto& t : threads_) t.join();
    threads_.clear();
}

Vec2 Sprite::worldSize() const {
    return {static_cast<float>(width_) / pixelsPerUnit_, static_cast<float>(height_) / pixelsPerUnit_};
}

std::shared_ptr<Texture> Sprite::texture(RenderDevice& device) const {
    if (texture_ && texture_->valid() && texture_->belongsTo(device)) return texture_;
    if (refused_) return nullptr;
    const Image& pixels = image();
    if (!decodeError_.empty()) {
        device.log().diagnostic(LogLevel::Error, decodeError_);
        refused_ = true;
        return nullptr;
    }
    if (pixels.empty()) return nullptr;
    texture_ = device.createTexture(pixels);
    refused_ = !texture_;
    // A window's device draws from the texture alone; the file can give the
    // pixels again should another device or a reader want them.
    if (texture_ && !device.offscreen() && !pending_.empty()) {
        image_ = Image();
        released_ = true;
    }
    return texture_;
}

bool PictureBudget::take(std::uint64_t bytes) {
    std::uint64_t now = used_.load();
    do {
        if (bytes > limit_ || now > limit_ - bytes) return false;
    } while (!used_.compare_exchange_weak(now, now + bytes));
    return true;
}

std::shared_ptr<Sprite> loadSpriteAsset(DataFiles& files, const std::string& name, std::string& error,
                                        PictureBudget* budget) {
    std::string refusal;
    const auto normal = normaliseDataPath(name, refusal);
    if (!normal) {
        error = "\"" + name + "\" is not a sprite name: " + refusal;
        return nullptr;
    }
    const std::string relative = "sprites/" + *normal + ".png";
    DataRead file = files.read(relative);
    if (!file) {
        error = file.error;
        return nullptr;
    }
    std::string label = files.describe(relative);
    PngHeader header;
    const bool announced = readPngHeader(file.bytes, header) && withinPictureCaps(header);
    if (announced && budget) {
        const auto bytes = static_cast<std::uint64_t>(header.width) * static_cast<std::uint64_t>(header.height) * 4;
        if (!budget->take(bytes)) {
            error = fmt::format("{}: refused: decoded it takes {} MiB, and with the {} MiB of the pictures loaded "
                                "before it that is past the budget of {} MiB for pictures",
                                label, bytes >> 20, budget->used() >> 20, budget->limit() >> 20);
            return nullptr;
        }
    }
    if (announced)
        return Sprite::fromPngBytes(std::move(file.bytes), std::move(label), header, Sprite::defaultPixelsPerUnit, name);
    // Not a PNG, damaged at the start or too large: decoding now lets the
    // scene that names it fail with the reason, as any unreadable file does.
    PngLoadResult r = decodePng(file.bytes, label);
    if (!r.ok()) {
        error = r.error;
        return nullptr;
    }
    return Sprite::fromImage(std::move(r.image), Sprite::defaultPixelsPerUnit, name);
}

}  // namespace core
