// Camera: an orthographic view of the world, centred on its object.
//
// It shows `orthographicSize` world units above and below its object's world
// position (x, y); the width follows the output's aspect ratio. With
// `minWidth` set, an output too narrow to show that many world units across
// at that height is shown taller instead (the view grows until it is
// `minWidth` wide), so one scene frames the play alike on a tall phone and on
// a wide screen: the height is what a wide output shows, the width what a
// tall one keeps. World +y is
// up on screen. The main camera — the active one tagged "MainCamera", else
// the first active one — clears the output with its background colour;
// every active camera then draws what it sees, lowest depth first. The
// camera's own rotation and scale do not affect the view.
#pragma once

#include "core/math/vec.h"
#include "core/kernel/reflect.h"
#include "core/render/bounds.h"
#include "core/render/render_device.h"

namespace core {

class RenderSystem;

// One camera's mapping between world units and output pixels for one frame.
struct CameraView {
    Vec2 center{};                  // world point at the middle of the output
    float halfHeight = 5;           // world units from the middle to the top edge
    PixelSize output{};             // output size in pixels
    float pixelsPerUnit = 1;

    // `halfHeight` at or below zero is taken as a tiny positive one, and an
    // empty output as one pixel, so the mapping never divides by zero.
    static CameraView make(Vec2 center, float halfHeight, PixelSize output);

    Vec2 toScreen(Vec2 world) const;
    Vec2 toWorld(Vec2 screen) const;
    float toPixels(float worldLength) const { return worldLength * pixelsPerUnit; }
    // The world rectangle the output shows.
    Bounds worldRect() const;
};

class Camera : public Component {
public:
    static void describe(TypeBuilder<Camera>& t) {
        t.name("Camera");
        t.field("orthographicSize", &Camera::orthographicSize, positive);
        t.field("backgroundColor", &Camera::backgroundColor);
        t.field("depth", &Camera::depth);
        t.field("minWidth", &Camera::minWidth);
    }

    ~Camera() override;

    // Settings.
    float orthographicSize = 5;                              // half the view height, world units
    Color backgroundColor{49 / 255.0f, 77 / 255.0f, 121 / 255.0f, 1};
    int depth = 0;                                           // lower depths draw first
    float minWidth = 0;                                      // least world width shown; 0 or less: none

    // Half the view height on an output of `output` pixels.
    float halfHeightFor(PixelSize output) const;
    // This camera's view of an output of `output` pixels.
    CameraView viewFor(PixelSize output) const;

    // The view of this frame on the engine's render output (the project
    // window's size when the rendering module is not installed).
    CameraView view() const;
    // view().halfHeight, without placing the view (what a size that follows the zoom needs).
    float viewHalfHeight() const;
    Vec2 worldToScreen(Vec2 world) const { return view().toScreen(world); }
    Vec2 screenToWorld(Vec2 screen) const { return view().toWorld(screen); }
    Bounds viewRect() const { return view().worldRect(); }

    // The engine's main camera, or nullptr when no camera is active.
    static Camera* main(Engine& engine);

protected:
    void onEnable() override;
    void onDisable() override;

private:
    friend class RenderSystem;
    PixelSize outputSize() const;  // the output this camera's view is for
    RenderSystem* system_ = nullptr;
};

}  // namespace core
