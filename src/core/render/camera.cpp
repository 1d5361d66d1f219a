/*
 * Maps between world units and output pixels for an orthographic camera, and keeps the camera
 * registered with the render system while it is enabled. A view starts from an output size:
 * halfHeightFor turns that and the settings into a half height, and CameraView::make fixes the
 * scale that toScreen, toWorld and worldRect then share. Registration hangs on system_, which
 * onEnable sets and onDisable clears.
 */
#include "core/render/camera.h"

#include <algorithm>
#include <cmath>

#include "core/kernel/engine.h"
#include "core/render/render_system.h"
#include "core/kernel/scene_manager.h"

namespace core {

namespace {

constexpr float minimumHalfHeight = 1e-4f;

// The comparison is written so that NaN also falls to the minimum.
float shownHalfHeight(float halfHeight) { return halfHeight > minimumHalfHeight ? halfHeight : minimumHalfHeight; }

}  // namespace

CameraView CameraView::make(Vec2 center, float halfHeight, PixelSize output) {
    CameraView v;
    v.center = center;
    v.halfHeight = shownHalfHeight(halfHeight);
    v.output = {std::max(output.width, 1), std::max(output.height, 1)};
    // An output 1080 pixels high with a half height of 5 gives 1080 / 10 = 108 pixels per unit,
    // used for both axes.
    v.pixelsPerUnit = static_cast<float>(v.output.height) / (2 * v.halfHeight);
    return v;
}

Vec2 CameraView::toScreen(Vec2 world) const {
    return {(world.x - center.x) * pixelsPerUnit + static_cast<float>(output.width) / 2,
            static_cast<float>(output.height) / 2 - (world.y - center.y) * pixelsPerUnit};
}

Vec2 CameraView::toWorld(Vec2 screen) const {
    return {center.x + (screen.x - static_cast<float>(output.width) / 2) / pixelsPerUnit,
            center.y + (static_cast<float>(output.height) / 2 - screen.y) / pixelsPerUnit};
}

Bounds CameraView::worldRect() const {
    const float halfWidth = static_cast<float>(output.width) / 2 / pixelsPerUnit;
    return {{center.x - halfWidth, center.y - halfHeight}, {center.x + halfWidth, center.y + halfHeight}};
}

// Unregisters a camera destroyed while system_ is still set, that is, without onDisable having
// cleared it.
Camera::~Camera() {
    if (system_) system_->removeCamera(*this);
}

PixelSize Camera::outputSize() const {
    if (auto* s = engine().system<RenderSystem>()) return s->device().outputSize();
    return {engine().scenes().project().window.width, engine().scenes().project().window.height};
}

CameraView Camera::view() const { return viewFor(outputSize()); }

float Camera::viewHalfHeight() const { return shownHalfHeight(halfHeightFor(outputSize())); }

float Camera::halfHeightFor(PixelSize output) const {
    if (!(minWidth > 0) || output.width <= 0 || output.height <= 0) return orthographicSize;
    const float aspect = static_cast<float>(output.width) / static_cast<float>(output.height);
    // With minWidth 10 and a 1080 by 2160 output the aspect is 0.5, so 10 / 2 / 0.5 = 10 replaces
    // an orthographicSize of 5; at 1920 by 1080 it is about 2.8 and 5 stays.
    const float forWidth = minWidth / 2 / aspect;
    // A width too large to be finite at this shape leaves the height as set.
    return std::isfinite(forWidth) && forWidth > orthographicSize ? forWidth : orthographicSize;
}

CameraView Camera::viewFor(PixelSize output) const {
    return CameraView::make(object().position().xy(), halfHeightFor(output), output);
}

Camera* Camera::main(Engine& engine) {
    auto* s = engine.system<RenderSystem>();
    return s ? s->mainCamera() : nullptr;
}

void Camera::onEnable() {
    if (auto* s = engine().system<RenderSystem>()) {
        s->addCamera(*this);
        system_ = s;
    } else {
        engine().log().warnOnce("render:no-system",
                                "Cameras or renderers are in use but the rendering module is not installed: "
                                "nothing will be drawn");
    }
}

void Camera::onDisable() {
    if (system_) system_->removeCamera(*this);
    // Cleared so that the destructor does not remove the camera a second time.
    system_ = nullptr;
}

}  // namespace core
