/*
 * Draws a diagnostic layer over the rendered frame: physics shapes first, then a text panel on top
 * of them. Each beginFrame clears the fixed-step count, tries to register the draw callback until
 * a renderer exists, and reads the toggle; fixedStep then counts up, and the callback draws when
 * the overlay is visible. Shapes travel from the physics world through a b2Draw adapter, which
 * projects them with the main camera's view and counts those drawn and those outside the output.
 * Each draw call replaces the statistics the previous one left.
 */
#include "core/debug/debug_overlay.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include <box2d/box2d.h>
#include <fmt/format.h>

#include "core/physics/physics_system.h"
#include "core/render/camera.h"
#include "core/render/font.h"
#include "core/render/render_device.h"
#include "core/render/render_system.h"
#include "core/ui/ui_system.h"

namespace core {

namespace {

// Box2D's own alpha is dropped; the caller chooses, with 1 for lines and fillAlpha for the inside
// of solid shapes.
Color toColor(const b2Color& c, float alpha) { return {c.r, c.g, c.b, alpha}; }

constexpr float fillAlpha = 0.35f;
constexpr int circleSegments = 24;

}  // namespace

// Box2D's debug drawing, projected by one camera view onto one device. Box2D
// gives shapes in world units (y up); everything here turns them into output
// pixels first, then skips what lies wholly outside the output.
class DebugOverlay::ShapeDrawer : public b2Draw {
public:
    // Box2D calls a drawer only for the categories flagged here, so DebugDraw sends fixture shapes
    // but no joints, bounding boxes or mass centres.
    ShapeDrawer() { SetFlags(e_shapeBit); }

    // Has to run before each DebugDraw: device_ starts null, and the counters would otherwise
    // carry over from the previous draw.
    void begin(RenderDevice& device, const CameraView& view) {
        device_ = &device;
        view_ = view;
        drawn_ = skipped_ = 0;
    }
    int drawn() const { return drawn_; }
    int skipped() const { return skipped_; }

    void DrawPolygon(const b2Vec2* vertices, int32 count, const b2Color& color) override {
        polygon(vertices, count, color, false);
    }
    void DrawSolidPolygon(const b2Vec2* vertices, int32 count, const b2Color& color) override {
        polygon(vertices, count, color, true);
    }
    void DrawCircle(const b2Vec2& center, float radius, const b2Color& color) override {
        circle(center, radius, nullptr, color, false);
    }
    void DrawSolidCircle(const b2Vec2& center, float radius, const b2Vec2& axis, const b2Color& color) override {
        circle(center, radius, &axis, color, true);
    }
    void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& color) override {
        const Vec2 a = screen(p1), b = screen(p2);
        if (!inView(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y))) return;
        device_->drawLine(a, b, toColor(color, 1));
    }
    void DrawTransform(const b2Transform& xf) override {
        const float axis = 0.4f;
        const Vec2 o = screen(xf.p);
        device_->drawLine(o, screen(xf.p + axis * xf.q.GetXAxis()), {1, 0, 0, 1});
        device_->drawLine(o, screen(xf.p + axis * xf.q.GetYAxis()), {0, 1, 0, 1});
    }
    void DrawPoint(const b2Vec2& p, float size, const b2Color& color) override {
        const Vec2 s = screen(p);
        device_->fillRect({s.x - size / 2, s.y - size / 2, size, size}, toColor(color, 1));
    }

private:
    Vec2 screen(const b2Vec2& p) const { return view_.toScreen({p.x, p.y}); }

    // Counts the shape as drawn or skipped by its box in output pixels.
    bool inView(float left, float top, float right, float bottom) {
        // Touching an edge counts as seen: a box whose right side is at 0 can be drawn, one at -1
        // is skipped. Every call bumps one of the counters, so a shape must be tested once only.
        const PixelSize out = view_.output;
        const bool seen = right >= 0 && bottom >= 0 && left <= static_cast<float>(out.width) &&
                          top <= static_cast<float>(out.height);
        ++(seen ? drawn_ : skipped_);
        return seen;
    }

    void polygon(const b2Vec2* vertices, int32 count, const b2Color& color, bool solid) {
        // More vertices than b2_maxPolygonVertices would overrun the fixed array below; a rejected
        // polygon is counted neither as drawn nor as skipped.
        if (count < 2 || count > b2_maxPolygonVertices) return;
        std::array<Vec2, b2_maxPolygonVertices> points;
        float left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
        for (int32 i = 0; i < count; ++i) {
            points[static_cast<std::size_t>(i)] = screen(vertices[i]);
            left = std::min(left, points[static_cast<std::size_t>(i)].x);
            right = std::max(right, points[static_cast<std::size_t>(i)].x);
            top = std::min(top, points[static_cast<std::size_t>(i)].y);
            bottom = std::max(bottom, points[static_cast<std::size_t>(i)].y);
        }
        if (!inView(left, top, right, bottom)) return;
        const std::span<const Vec2> shape(points.data(), static_cast<std::size_t>(count));
        if (solid) device_->fillPolygon(shape, toColor(color, fillAlpha));
        // The modulo closes the outline: with 4 points, i = 3 joins point 3 back to point 0.
        for (std::size_t i = 0; i < shape.size(); ++i)
            device_->drawLine(shape[i], shape[(i + 1) % shape.size()], toColor(color, 1));
    }

    void circle(const b2Vec2& center, float radius, const b2Vec2* axis, const b2Color& color, bool solid) {
        const Vec2 c = screen(center);
        const float r = view_.toPixels(radius);
        if (!inView(c.x - r, c.y - r, c.x + r, c.y + r)) return;
        if (solid) device_->fillCircle(c, r, toColor(color, fillAlpha));
        const Color line = toColor(color, 1);
        Vec2 previous{c.x + r, c.y};
        for (int i = 1; i <= circleSegments; ++i) {
            const float a = 2 * std::numbers::pi_v<float> * static_cast<float>(i) / circleSegments;
            // Sine is subtracted because pixel y grows downward while world y grows up. At i = 6
            // the angle is a quarter turn, which gives (c.x, c.y - r), the top of the circle.
            const Vec2 next{c.x + r * std::cos(a), c.y - r * std::sin(a)};
            device_->drawLine(previous, next, line);
            previous = next;
        }
        // The spoke shows how a round body has turned.
        if (axis) device_->drawLine(c, screen(center + radius * *axis), line);
    }

    RenderDevice* device_ = nullptr;
    CameraView view_;
    int drawn_ = 0;
    int skipped_ = 0;
};

DebugOverlay::DebugOverlay(Engine& engine) : engine_(engine), shapes_(std::make_unique<ShapeDrawer>()) {}

DebugOverlay::~DebugOverlay() = default;

DebugOverlay::Readings DebugOverlay::readings() const {
    Readings r;
    r.frameMilliseconds = engine_.time().unscaledDeltaTime() * 1000.0f;
    r.fixedSteps = fixedSteps_;
    r.objects = engine_.scene().objectCount();
    if (auto* physics = engine_.system<PhysicsSystem>()) r.bodies = physics->bodyCount();
    return r;
}

std::vector<std::string> DebugOverlay::panelLines(const Readings& r) {
    return {fmt::format("frame {:.1f} ms", r.frameMilliseconds), fmt::format("fixed steps {}", r.fixedSteps),
            fmt::format("objects {}", r.objects), fmt::format("bodies {}", r.bodies)};
}

void DebugOverlay::beginFrame() {
    fixedSteps_ = 0;
    hookRenderer();
    if (engine_.input().getButtonDown(toggleButton)) visible_ = !visible_;
}

void DebugOverlay::fixedStep(float /*dt*/) { ++fixedSteps_; }

void DebugOverlay::hookRenderer() {
    // Registering twice would draw the overlay twice, so a found renderer ends the search; until
    // then beginFrame tries again each frame.
    if (renderer_) return;
    renderer_ = engine_.system<RenderSystem>();
    // The callback captures this, so the overlay must still exist whenever the renderer runs it.
    if (renderer_) renderer_->addOverlay([this](RenderDevice& device) { draw(device); });
}

void DebugOverlay::draw(RenderDevice& device) {
    // Cleared before the visibility test, so a hidden overlay reports zeros rather than its last
    // visible frame.
    lastDraw_ = {};
    if (!visible_) return;
    // A clip rectangle left by earlier drawing would cut off the shapes and the panel.
    device.setClip(std::nullopt);
    drawShapes(device);
    drawPanel(device);
}

void DebugOverlay::drawShapes(RenderDevice& device) {
    // Without physics or a main camera the shape counts stay 0, and the panel is still drawn.
    auto* physics = engine_.system<PhysicsSystem>();
    const Camera* camera = Camera::main(engine_);
    if (!physics || !camera) return;
    shapes_->begin(device, camera->viewFor(device.outputSize()));
    // Attached only for the call, so the world never holds a drawer that is gone.
    b2World& world = physics->world();
    world.SetDebugDraw(shapes_.get());
    world.DebugDraw();
    world.SetDebugDraw(nullptr);
    lastDraw_.shapesDrawn = shapes_->drawn();
    lastDraw_.shapesSkipped = shapes_->skipped();
}

void DebugOverlay::drawPanel(RenderDevice& device) {
    if (!fontLoaded_) {
        // Set before the attempt, so a font that fails to load is not tried again on every draw.
        fontLoaded_ = true;
        auto* ui = engine_.system<UiSystem>();
        font_ = ui ? ui->font("") : Font::load("", engine_.log());
    }
    const std::vector<std::string> lines = panelLines(readings());
    const PixelSize out = device.outputSize();
    // Readable on a phone held upright and on a 4K monitor alike.
    const float textSize = std::clamp(static_cast<float>(std::min(out.width, out.height)) / 30.0f, 10.0f, 40.0f);
    // On a 1920x1080 output the text size is 1080 / 30 = 36, the margin 14.4 and the line height
    // 45, so four lines need a box 208.8 pixels high.
    const float margin = textSize * 0.4f;
    const float lineHeight = textSize * 1.25f;
    float width = textSize * 8;
    if (font_)
        for (const std::string& line : lines) width = std::max(width, device.measureText(font_, line, textSize).x);
    device.fillRect({margin, margin, width + 2 * margin, lineHeight * static_cast<float>(lines.size()) + 2 * margin},
                    {0, 0, 0, 0.6f});
    float y = 2 * margin;
    for (const std::string& line : lines) {
        if (font_) device.drawText(font_, line, {2 * margin, y}, textSize, {1, 1, 0.6f, 1});
        y += lineHeight;
    }
    lastDraw_.panelLines = static_cast<int>(lines.size());
}

DebugOverlay& installDebugOverlay(Engine& engine) {
    if (auto* existing = engine.system<DebugOverlay>()) return *existing;
    if (!engine.input().hasButton(DebugOverlay::toggleButton))
        engine.input().defineButton(DebugOverlay::toggleButton, {DebugOverlay::defaultKey});
    auto& overlay = engine.addSystem(std::make_unique<DebugOverlay>(engine));
    // Hooks at once if a renderer is already there; otherwise beginFrame does it later.
    overlay.hookRenderer();
    return overlay;
}

}  // namespace core
