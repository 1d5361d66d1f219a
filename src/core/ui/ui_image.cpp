/*
 * Draws a UI element as a tinted picture or a coloured shape, whole or partly filled. drawUi
 * settles the tint and fill amount and leaves early when nothing would show, then draws the
 * picture if one is set and otherwise hands over to drawShape. That uses the device's rectangle
 * and ellipse calls where it can and builds a polygon outline for the rest.
 */
#include "core/ui/ui_image.h"

#include <algorithm>

#include "core/render/render_device.h"
#include "core/render/texture.h"
#include "core/kernel/reflect.h"

namespace core {

void UIImage::describe(TypeBuilder<UIImage>& t) {
    t.name("UIImage");
    t.field("sprite", &UIImage::sprite);
    t.field("color", &UIImage::color);
    t.field("materialColor", &UIImage::materialColor);
    t.field("fillMethod", &UIImage::fillMethod);
    t.field("fillAmount", &UIImage::fillAmount);
    t.field("shape", &UIImage::shape);
    t.field("cornerRadius", &UIImage::cornerRadius);
}

namespace {

FillMode toFillMode(FillMethod m) {
    // Callers handle None before converting, so the default case serves Horizontal.
    switch (m) {
        case FillMethod::Vertical: return FillMode::Vertical;
        case FillMethod::Radial360: return FillMode::Radial360;
        default: return FillMode::Horizontal;
    }
}

}  // namespace

void UIImage::drawUi(RenderDevice& device, const UiDrawContext& context) {
    const Color tint = drawnColor() * context.tint;
    // Written as a negated comparison so that a NaN alpha also draws nothing.
    if (!(tint.a > 0) || context.rect.empty()) return;
    // NaN reads as nothing filled, anything above 1 as full.
    const float amount = fillMethod == FillMethod::None ? 1.0f : (fillAmount > 0 ? std::min(fillAmount, 1.0f) : 0.0f);
    if (amount <= 0) return;

    if (texture_ || sprite) {
        // A texture set in code wins over the sprite, whose own texture is then not requested.
        const std::shared_ptr<Texture> picture = texture_ ? texture_ : sprite->texture(device);
        // A picture that cannot be shown draws nothing rather than a stand-in block of colour.
        if (!picture) return;
        if (fillMethod == FillMethod::None) device.drawTexture(*picture, std::nullopt, context.rect, 0, tint);
        else device.drawTextureFill(*picture, context.rect, amount, toFillMode(fillMethod), tint);
        return;
    }
    drawShape(device, context, tint);
}

void UIImage::drawShape(RenderDevice& device, const UiDrawContext& context, Color tint) {
    const Rect& r = context.rect;
    // A fill of 1 or more shows the whole shape, so a full bar takes the same direct calls as an
    // unfilled one. A rounded rectangle has no such call here and goes on to the outline.
    if (fillMethod == FillMethod::None || fillAmount >= 1) {
        // The device's own primitives where they exist: exact edges, fewer vertices.
        if (shape == ImageShape::Rect) {
            device.fillRect(r, tint);
            return;
        }
        if (shape == ImageShape::Circle) {
            device.fillEllipse(r.center(), {r.w / 2, r.h / 2}, tint);
            return;
        }
    }
    // Converts logical units to pixels by the smaller axis scale, which keeps corners round under
    // uneven scaling: 24 units at 2 by 1.5 pixels per unit give 36 pixels.
    const float radius = cornerRadius * std::min(context.pixelsPerUnit.x, context.pixelsPerUnit.y);
    const std::vector<Vec2> outline = shapeOutline(shape, r, radius);
    if (fillMethod == FillMethod::None) {
        device.fillPolygon(outline, tint);
        return;
    }
    device.fillPolygon(fillOutline(outline, r, fillAmount, toFillMode(fillMethod)), tint);
}

}  // namespace core
