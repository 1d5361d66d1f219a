// Sprite: a picture for sprite renderers, with its size in world units.
//
// A sprite holds its pixels in memory and is drawn at pixels / pixelsPerUnit
// world units. Sprites come from PNG files (`<data>/sprites/<name>.png`, the
// asset loader that installRendering registers) or are made in code from an
// Image, which is how the game's generated art gets on screen. The texture
// is uploaded on first draw, to the device that draws it; a sprite drawn by
// a second device (another engine in the same process) uploads again there.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "core/math/vec.h"
#include "core/render/image.h"

namespace core {

class RenderDevice;
class Texture;

class Sprite {
public:
    static constexpr float defaultPixelsPerUnit = 100;

    // `pixelsPerUnit` at or below zero is taken as the default.
    explicit Sprite(Image image, float pixelsPerUnit = defaultPixelsPerUnit, std::string name = {});
    static std::shared_ptr<Sprite> fromImage(Image image, float pixelsPerUnit = defaultPixelsPerUnit,
                                             std::string name = {});
    // Null, with `error` naming the file and the cause, when the PNG cannot be read.
    static std::shared_ptr<Sprite> loadPng(const std::filesystem::path& file, float pixelsPerUnit,
                                           std::string& error);

    const std::string& name() const { return name_; }
    const Image& image() const { return image_; }
    float pixelsPerUnit() const { return pixelsPerUnit_; }
    // Width and height in world units.
    Vec2 worldSize() const;

    // The texture on `device`, uploaded on first use. Null when the image is
    // empty or a device refused it; a refused image is not offered again, so
    // the device logs it once rather than every frame.
    std::shared_ptr<Texture> texture(RenderDevice& device) const;

private:
    std::string name_;
    Image image_;
    float pixelsPerUnit_;
    mutable std::shared_ptr<Texture> texture_;
    mutable bool refused_ = false;
};

// The sprite asset `name` from `<folder>/<name>.png`. Names may name
// subfolders ("ui/arrow") but never leave the folder. Null with `error` filled
// when the name is not acceptable or the file cannot be read.
std::shared_ptr<Sprite> loadSpriteAsset(const std::filesystem::path& folder, const std::string& name,
                                        std::string& error);

}  // namespace core
