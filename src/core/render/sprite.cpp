#include "core/render/sprite.h"

#include <algorithm>
#include <cstdint>
#include <system_error>

#include "core/data/data_files.h"
#include "core/log/log.h"
#include "core/render/png_file.h"
#include "core/render/render_device.h"
#include "core/render/texture.h"

namespace core {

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
    return image_;
}

void Sprite::decodeNow() const {
    std::lock_guard lock(decoding_);
    if (!pendingDecode_.load(std::memory_order_relaxed)) return;  // another thread has just done it
    PngLoadResult r = core::decodePng(pending_, pendingLabel_);
    std::string().swap(pending_);
    if (r.ok()) image_ = std::move(r.image);
    else decodeError_ = std::move(r.error);
    pendingDecode_.store(false, std::memory_order_release);
}

void SpriteDecoder::start(std::vector<const Sprite*> sprites) {
    constexpr unsigned maxThreads = 7;
    std::erase_if(sprites, [](const Sprite* s) { return !s || !s->waitsForDecode(); });
    // The largest first, so that none of them is left to the end alone.
    std::stable_sort(sprites.begin(), sprites.end(), [](const Sprite* a, const Sprite* b) {
        return std::int64_t{a->width_} * a->height_ > std::int64_t{b->width_} * b->height_;
    });
    sprites_ = std::move(sprites);
    const unsigned cores = std::thread::hardware_concurrency();
    const std::size_t count = std::min<std::size_t>({maxThreads, cores > 1 ? cores - 1 : 0, sprites_.size()});
    for (std::size_t i = 0; i < count; ++i) {
        try {
            threads_.emplace_back([this] {
                for (std::size_t n; (n = next_.fetch_add(1)) < sprites_.size();) sprites_[n]->decodePending();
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
    return texture_;
}

std::shared_ptr<Sprite> loadSpriteAsset(DataFiles& files, const std::string& name, std::string& error) {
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
    if (readPngHeader(file.bytes, header) && withinPictureCaps(header))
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
