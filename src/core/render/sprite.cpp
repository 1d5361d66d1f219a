#include "core/render/sprite.h"

#include "core/render/png_file.h"
#include "core/render/render_device.h"
#include "core/render/texture.h"

namespace core {

Sprite::Sprite(Image image, float pixelsPerUnit, std::string name)
    : name_(std::move(name)),
      image_(std::move(image)),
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

Vec2 Sprite::worldSize() const {
    return {static_cast<float>(image_.width()) / pixelsPerUnit_, static_cast<float>(image_.height()) / pixelsPerUnit_};
}

std::shared_ptr<Texture> Sprite::texture(RenderDevice& device) const {
    if (texture_ && texture_->valid() && texture_->belongsTo(device)) return texture_;
    if (refused_ || image_.empty()) return nullptr;
    texture_ = device.createTexture(image_);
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
    PngLoadResult r = loadPng((folder / (name + ".png")).string());
    if (!r.ok()) {
        error = r.error;
        return nullptr;
    }
    return Sprite::fromImage(std::move(r.image), Sprite::defaultPixelsPerUnit, name);
}

}  // namespace core
