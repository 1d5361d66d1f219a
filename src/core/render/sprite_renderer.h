// SpriteRenderer: draws a sprite, or a plain shape, at its object's place.
//
// With a sprite the picture is drawn at the sprite's own size (pixels /
// pixelsPerUnit); without one the `shape` is drawn at `size` world units.
// Either is centred on the object, scaled by its world scale, turned by its
// world rotation and tinted by `color` (alpha included). Drawing order: the
// sorting layer's place in the project's list, then `orderInLayer` (higher
// on top), then the order in which renderers were enabled.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "core/anim/animated.h"
#include "core/kernel/reflect.h"
#include "core/render/sprite.h"
#include "core/render/world_renderer.h"
#include "core/kernel/asset_ref.h"

namespace core {

enum class SpriteShape { Rect, Circle, RoundedRect, Triangle };

template <>
struct EnumNames<SpriteShape> {
    static constexpr std::pair<const char*, SpriteShape> values[] = {
        {"Rect", SpriteShape::Rect},
        {"Circle", SpriteShape::Circle},
        {"RoundedRect", SpriteShape::RoundedRect},
        {"Triangle", SpriteShape::Triangle},
    };
};

class SpriteRenderer : public Component, public WorldRenderer, public AnimatedAlpha {
public:
    static void describe(TypeBuilder<SpriteRenderer>& t) {
        t.name("SpriteRenderer");
        t.field("sprite", &SpriteRenderer::sprite);
        t.field("shape", &SpriteRenderer::shape);
        t.field("size", &SpriteRenderer::size);
        t.field("cornerRadius", &SpriteRenderer::cornerRadius);
        t.field("color", &SpriteRenderer::color);
        t.field("sortingLayer", &SpriteRenderer::sortingLayer);
        t.field("orderInLayer", &SpriteRenderer::orderInLayer);
        t.field("flipX", &SpriteRenderer::flipX);
        t.field("flipY", &SpriteRenderer::flipY);
    }

    // Settings.
    AssetRef<Sprite> sprite;               // null: draw `shape`
    SpriteShape shape = SpriteShape::Rect;
    Vec2 size{1, 1};                       // world units, for shapes
    float cornerRadius = 0.1f;             // world units, for RoundedRect
    Color color{};                         // tint
    std::string sortingLayer = "Default";
    int orderInLayer = 0;
    bool flipX = false;
    bool flipY = false;

    void setSprite(std::shared_ptr<Sprite> picture);

    // Size before the object's scale: the sprite's world size, or `size`.
    Vec2 localSize() const;
    // The four corners of the drawn quad in world units (before flipping).
    std::array<Vec2, 4> worldCorners() const;

    // WorldRenderer.
    Bounds bounds() const override;
    const std::string& sortingLayerName() const override { return sortingLayer; }
    int sortingOrder() const override { return orderInLayer; }
    bool visible() const override;
    void draw(RenderDevice& device, const CameraView& view) override;
    const Sprite* picture() const override { return sprite.get(); }

    // AnimatedAlpha: the alpha of `color`.
    float animatedAlpha() const override { return color.a; }
    void setAnimatedAlpha(float alpha) override { color.a = alpha; }

protected:
    void onEnable() override { joinRenderSystem(engine(), object()); }
    void onDisable() override { leaveRenderSystem(); }

private:
    void drawSprite(RenderDevice& device, const CameraView& view);
    void drawShape(RenderDevice& device, const CameraView& view);
    // The shape's outline in local units, centred on the origin.
    void outline(Vec2 half, std::vector<Vec2>& out) const;

    std::vector<Vec2> points_;  // reused between frames: no allocation per draw
};

}  // namespace core
