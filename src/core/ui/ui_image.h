// UIImage: a picture or a plain coloured shape filling a UI element's rectangle.
//
// Without a picture it draws `shape` in its colour. With one (the `sprite`
// asset, or a texture made on the drawing device) it draws the picture
// tinted, stretched over the rectangle. The drawn colour is color x
// materialColor x the state colour of a button on the same object. A fill
// shows only part of it, as a
// progress bar or a cooldown pie: Horizontal keeps the left part, Vertical
// the bottom part, Radial360 a pie clockwise from twelve o'clock; the amount
// is clamped to 0..1 when drawn, so a ratio above 1 shows all of it. Clip
// animation drives its alpha.
#pragma once

#include <cstdint>
#include <memory>

#include "core/anim/animated.h"
#include "core/kernel/reflect.h"
#include "core/render/sprite.h"
#include "core/kernel/asset_ref.h"
#include "core/ui/ui_graphic.h"
#include "core/ui/ui_shapes.h"

namespace core {

class Texture;

enum class FillMethod : std::uint8_t { None, Horizontal, Vertical, Radial360 };

template <>
struct EnumNames<FillMethod> {
    static constexpr std::pair<const char*, FillMethod> values[] = {
        {"None", FillMethod::None},
        {"Horizontal", FillMethod::Horizontal},
        {"Vertical", FillMethod::Vertical},
        {"Radial360", FillMethod::Radial360},
    };
};

template <>
struct EnumNames<ImageShape> {
    static constexpr std::pair<const char*, ImageShape> values[] = {
        {"Rect", ImageShape::Rect},
        {"RoundedRect", ImageShape::RoundedRect},
        {"Circle", ImageShape::Circle},
    };
};

class UIImage : public Component, public UiGraphic, public AnimatedAlpha {
public:
    static void describe(TypeBuilder<UIImage>& t);

    AssetRef<Sprite> sprite;
    Color color{};
    Color materialColor{};
    FillMethod fillMethod = FillMethod::None;
    float fillAmount = 1;
    ImageShape shape = ImageShape::Rect;
    float cornerRadius = 24;  // logical units, for RoundedRect

    // A picture made in code (generated art); null for a plain shape.
    void setSprite(std::shared_ptr<Sprite> picture) {
        sprite = {picture ? picture->name() : std::string(), std::move(picture)};
    }
    // A texture of the device that draws the UI, shown in place of the sprite.
    void setTexture(std::shared_ptr<Texture> texture) { texture_ = std::move(texture); }
    const std::shared_ptr<Texture>& texture() const { return texture_; }

    // The colour drawn before any button tint.
    Color drawnColor() const { return color * materialColor; }

    float animatedAlpha() const override { return color.a; }
    void setAnimatedAlpha(float alpha) override { color.a = alpha; }

    void drawUi(RenderDevice& device, const UiDrawContext& context) override;
    const Sprite* picture() const override { return texture_ ? nullptr : sprite.get(); }

private:
    void drawShape(RenderDevice& device, const UiDrawContext& context, Color tint);

    std::shared_ptr<Texture> texture_;
};

}  // namespace core
