/*
 * Draws an object's sprite or plain shape through a camera's view. draw() picks the path: a sprite
 * becomes one textured rectangle with a turn and flips worked out from the world transform, while
 * a shape becomes a direct rectangle or ellipse call, or else a polygon built by outline().
 * localSize() feeds the corners, the bounds and the visibility test, so these follow whichever of
 * the two is shown.
 */
#include "core/render/sprite_renderer.h"

#include <cmath>
#include <numbers>

#include "core/render/camera.h"
#include "core/render/render_device.h"
#include "core/render/texture.h"

namespace core {

namespace {

constexpr float axisEpsilon = 1e-6f;
constexpr int circleSegments = 48;
constexpr int cornerSegments = 8;

// A half turn passes as well: with a and d both -1 the sprite is drawn with both flips, which
// gives the same picture as turning it by 180 degrees.
bool axisAligned(const Affine& w) { return std::abs(w.b) < axisEpsilon && std::abs(w.c) < axisEpsilon; }

float degrees(float radians) { return radians * 180.0f / std::numbers::pi_v<float>; }

Flip flipOf(bool horizontal, bool vertical) {
    if (horizontal && vertical) return Flip::Both;
    if (horizontal) return Flip::Horizontal;
    if (vertical) return Flip::Vertical;
    return Flip::None;
}

}  // namespace

void SpriteRenderer::setSprite(std::shared_ptr<Sprite> picture) {
    // The name has to be taken first, because the next line empties `picture`.
    sprite.name = picture ? picture->name() : std::string{};
    sprite.asset = std::move(picture);
}

Vec2 SpriteRenderer::localSize() const { return sprite ? sprite->worldSize() : size; }

std::array<Vec2, 4> SpriteRenderer::worldCorners() const {
    const Affine& w = object().worldTransform();
    const Vec2 half = localSize() * 0.5f;
    return {w.apply({-half.x, -half.y}), w.apply({half.x, -half.y}), w.apply({half.x, half.y}),
            w.apply({-half.x, half.y})};
}

Bounds SpriteRenderer::bounds() const {
    const auto c = worldCorners();
    // The box encloses the turned corners, so a 1 x 1 square turned by 45 degrees has bounds about
    // 1.41 wide.
    return Bounds::around({c[0], c[1], c[2], c[3]});
}

bool SpriteRenderer::visible() const {
    const Vec2 s = localSize();
    // Only a size of exactly zero hides the renderer; a negative one still counts as visible.
    return color.a > 0 && s.x != 0 && s.y != 0;
}

void SpriteRenderer::draw(RenderDevice& device, const CameraView& view) {
    if (sprite) drawSprite(device, view);
    else drawShape(device, view);
}

void SpriteRenderer::drawSprite(RenderDevice& device, const CameraView& view) {
    const auto texture = sprite->texture(device);
    if (!texture) return;
    const Affine& w = object().worldTransform();
    const Vec2 s = localSize();
    // The length of a transformed axis drops its sign, which the flips below restore: a = -2, b =
    // 0 and a width of 1 at 50 pixels per unit give 100 pixels and a horizontal flip.
    const float width = std::hypot(w.a, w.b) * s.x * view.pixelsPerUnit;
    const float height = std::hypot(w.c, w.d) * s.y * view.pixelsPerUnit;
    float turn = 0;
    bool horizontal = flipX, vertical = flipY;
    if (axisAligned(w)) {
        // Negative scales show as flips, so an unturned sprite stays an exact blit.
        horizontal = horizontal != (w.a < 0);
        vertical = vertical != (w.d < 0);
    } else {
        // The object's world x axis sets the turn; a mirroring transform
        // (negative determinant) shows as a flip about that axis.
        turn = -degrees(std::atan2(w.b, w.a));
        // With a = 0, b = 1, c = 1, d = 0 the turn is -90 and the determinant is -1, so the
        // vertical flip is toggled.
        vertical = vertical != (w.a * w.d - w.b * w.c < 0);
    }
    const Vec2 centre = view.toScreen({w.tx, w.ty});
    device.drawTexture(*texture, std::nullopt, {centre.x - width / 2, centre.y - height / 2, width, height}, turn, color,
                       flipOf(horizontal, vertical));
}

void SpriteRenderer::outline(Vec2 half, std::vector<Vec2>& out) const {
    out.clear();
    const float pi = std::numbers::pi_v<float>;
    switch (shape) {
        case SpriteShape::Rect:
            out = {{-half.x, -half.y}, {half.x, -half.y}, {half.x, half.y}, {-half.x, half.y}};
            break;
        case SpriteShape::Circle:
            for (int i = 0; i < circleSegments; ++i) {
                // 48 points lie 7.5 degrees apart; separate x and y radii make an ellipse when the
                // size is not square.
                const float a = 2 * pi * static_cast<float>(i) / circleSegments;
                out.push_back({half.x * std::cos(a), half.y * std::sin(a)});
            }
            break;
        case SpriteShape::RoundedRect: {
            // Limited to the shorter half side so that the corner arcs cannot overlap: a radius of
            // 0.3 on halves of 0.5 and 0.2 becomes 0.2. A negative radius becomes 0, a plain
            // rectangle.
            const float r = std::max(0.0f, std::min({cornerRadius, half.x, half.y}));
            // The order must follow the angle below: corner 0 sweeps 0 to 90 degrees, corner 1
            // sweeps 90 to 180, and so on.
            const Vec2 centres[4] = {{half.x - r, half.y - r}, {-half.x + r, half.y - r}, {-half.x + r, -half.y + r},
                                     {half.x - r, -half.y + r}};
            for (int corner = 0; corner < 4; ++corner)
                for (int i = 0; i <= cornerSegments; ++i) {
                    // Both ends of each arc are included, giving 9 points a corner; the straight
                    // sides are the joins between one arc and the next.
                    const float a = pi / 2 * (static_cast<float>(corner) + static_cast<float>(i) / cornerSegments);
                    out.push_back({centres[corner].x + r * std::cos(a), centres[corner].y + r * std::sin(a)});
                }
            break;
        }
        case SpriteShape::Triangle:
            out = {{0, half.y}, {-half.x, -half.y}, {half.x, -half.y}};
            break;
    }
    if (flipX || flipY)
        for (Vec2& p : out) p = {flipX ? -p.x : p.x, flipY ? -p.y : p.y};
}

void SpriteRenderer::drawShape(RenderDevice& device, const CameraView& view) {
    const Affine& w = object().worldTransform();
    const Vec2 half = size * 0.5f;
    // Flips can be ignored on this path, since both shapes look the same mirrored.
    if (axisAligned(w) && (shape == SpriteShape::Rect || shape == SpriteShape::Circle)) {
        // The exact calls for the common unturned case: crisp edges, one draw.
        const Vec2 a = view.toScreen(w.apply({-half.x, -half.y}));
        const Vec2 b = view.toScreen(w.apply({half.x, half.y}));
        // A negative scale or the mapping to the screen can swap the corners, so they are sorted
        // to keep width and height from going negative.
        const Vec2 lo{std::min(a.x, b.x), std::min(a.y, b.y)};
        const Vec2 hi{std::max(a.x, b.x), std::max(a.y, b.y)};
        if (shape == SpriteShape::Rect) device.fillRect({lo.x, lo.y, hi.x - lo.x, hi.y - lo.y}, color);
        else device.fillEllipse((lo + hi) * 0.5f, (hi - lo) * 0.5f, color);
        return;
    }
    // The points start in local units and are then overwritten in place with screen positions.
    outline(half, points_);
    for (Vec2& p : points_) p = view.toScreen(w.apply(p));
    device.fillPolygon(points_, color);
}

}  // namespace core
