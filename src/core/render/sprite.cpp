#include "core/render/sprite.h"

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

std::shared_ptr<Sprite> Sprite::loadPng(const std::filesystem::path& file, float pixelsPerUnit, std::string& error) {
    PngLoadResult r = core::loadPng(file.string());
    if (!r.ok()) {
        error = r.error;
        return nullptr;
    }
    return fromImage(std::move(r.image), pixelsPerUnit, file.stem().string());
}

std::shared_ptr<Sprite> Sprite::fromPngFile(std::filesystem::path file, PngHeader size, float pixelsPerUnit,
                                            std::string name) {
    auto sprite = std::make_shared<Sprite>(Image{}, pixelsPerUnit, std::move(name));
    sprite->width_ = size.width;
    sprite->height_ = size.height;
    sprite->pending_ = std::move(file);
    return sprite;
}

const Image& Sprite::image() const {
    if (!pending_.empty()) {
        PngLoadResult r = core::loadPng(pending_.string());
        pending_.clear();
        if (r.ok()) image_ = std::move(r.image);
        else decodeError_ = std::move(r.error);
    }
    return image_;
}

Vec2 Sprite::worldSize() const {
    return {static_cast<float>(width_) / pixelsPerUnit_, static_cast<float>(height_) / pixelsPerUnit_};
}

std::shared_ptr<Texture> Sprite::texture(RenderDevice& device) const {
    if (texture_ && texture_->valid() && texture_->belongsTo(device)) return texture_;
    if (refused_) return nullptr;
    const Image& pixels = image();
    if (!decodeError_.empty()) {
        device.log().error(decodeError_);
        refused_ = true;
        return nullptr;
    }
    if (pixels.empty()) return nullptr;
    texture_ = device.createTexture(pixels);
    refused_ = !texture_;
    return texture_;
}

std::shared_ptr<Sprite> loadSpriteAsset(const std::filesystem::path& folder, const std::string& name,
                                        std::string& error) {
    const std::filesystem::path relative(name);
    bool acceptable = !name.empty() && relative.is_relative() && name.find('\\') == std::string::npos;
    for (const auto& part : relative)
        if (part == ".." || part == ".") acceptable = false;
    if (!acceptable) {
        error = "\"" + name + "\" is not a sprite name";
        return nullptr;
    }
    auto file = folder / (name + ".png");
    if (PngHeader header; readPngHeader(file.string(), header))
        return Sprite::fromPngFile(std::move(file), header, Sprite::defaultPixelsPerUnit, name);
    // Missing, damaged at the start, or not a PNG at all: decoding now lets
    // the scene that names it fail with the reason, as any unreadable file does.
    PngLoadResult r = loadPng(file.string());
    if (!r.ok()) {
        error = r.error;
        return nullptr;
    }
    return Sprite::fromImage(std::move(r.image), Sprite::defaultPixelsPerUnit, name);
}

}  // namespace core
