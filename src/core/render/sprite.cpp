/*
 * Carries a sprite through up to three stages: PNG bytes, decoded pixels, and a texture on one
 * device. loadSpriteAsset normally stops at the first stage, and texture() pulls the rest along by
 * calling image(). The progress lives in mutable members, so const calls do change the sprite.
 */
#include "core/render/sprite.h"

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
    if (pendingDecode_) {
        PngLoadResult r = core::decodePng(pending_, pendingLabel_);
        // Cleared whatever the outcome, so a file that failed is not decoded again.
        pendingDecode_ = false;
        // Swapping with a temporary releases the buffer, where clear() may keep its capacity.
        std::string().swap(pending_);
        if (r.ok()) image_ = std::move(r.image);
        else decodeError_ = std::move(r.error);
    }
    return image_;
}

Vec2 Sprite::worldSize() const {
    return {static_cast<float>(width_) / pixelsPerUnit_, static_cast<float>(height_) / pixelsPerUnit_};
}

std::shared_ptr<Texture> Sprite::texture(RenderDevice& device) const {
    // There is one texture slot: a texture of another device, or of one destroyed, is replaced
    // below.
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
    // Damage beyond a readable header does not fail the load; it surfaces at first use through
    // decodeError().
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
