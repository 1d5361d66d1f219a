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
#pragma once

#include <memory>
#include <string>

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
    // Why the sprite's file could not be decoded, naming it; empty otherwise,
    // and always empty before the first use.
    const std::string& decodeError() const { return decodeError_; }
    // Decodes the file now if the sprite still waits on it; true when it did.
    bool decodePending() const {
        if (!pendingDecode_) return false;
        image();
        return true;
    }
    float pixelsPerUnit() const { return pixelsPerUnit_; }
    // Width and height in world units.
    Vec2 worldSize() const;

    // The texture on `device`, uploaded on first use. Null when the image is
    // empty, its file cannot be decoded or a device refused it; a refused or
    // undecodable image is not offered again, so the device logs it once
    // rather than every frame.
    std::shared_ptr<Texture> texture(RenderDevice& device) const;

private:
    std::string name_;
    mutable Image image_;
    int width_;
    int height_;
    float pixelsPerUnit_;
    // The PNG still to decode, and the file it came from; cleared once
    // decoded (or tried), unused for sprites made from an Image.
    mutable std::string pending_;
    mutable std::string pendingLabel_;
    mutable bool pendingDecode_ = false;
    mutable std::string decodeError_;
    mutable std::shared_ptr<Texture> texture_;
    mutable bool refused_ = false;
};

// The sprite asset `name` from `sprites/<name>.png` of `files`. Names may
// name subfolders ("ui/arrow") but never leave the folder. Null with `error`
// filled when the name is not acceptable or the file cannot be read, is not a
// PNG, or announces a size past the caps of png_file.h.
std::shared_ptr<Sprite> loadSpriteAsset(DataFiles& files, const std::string& name, std::string& error);

}  // namespace core
