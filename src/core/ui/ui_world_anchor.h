// UIWorldAnchor: pins a UI element to a point of the world, where the main
// camera shows it.
//
//   {"name": "BonusLabel", "components": [
//     {"type": "UIRect", "pivot": [0.5, 0], "size": [460, 120]},
//     {"type": "UIWorldAnchor", "worldOffset": [0, 1], "keepOnScreen": true}]}
//
//   label.setPosition(character.position());  // drawn just above the character from now on
//
//   {"type": "UIWorldAnchor", "target": "Pedestal", "worldOffset": [0, 2.4]}  // rides on another object
//
// The point followed is the world position of `target` when that is set and
// not destroyed (active or not), else the world position of the element's
// own object, so code moves the element as it moves any world object;
// `worldOffset` (world units) is added. The main camera's view takes the
// point to an output pixel, the very pixel a sprite at that point is drawn
// at whatever the output's shape, and the canvas's scale takes the pixel to
// its logical units. The element's UIRect is then laid out from that point
// instead of from its anchors: the pivot sits there, moved by `offset`
// (layout units), with `size` and the local scale as usual, so a clip
// animating offset or scale plays about the point. Children lay out inside
// the element as under any UIRect.
//
// Nothing is kept between uses: each draw, hit test and screenRect works the
// place out from the camera and positions of that moment, so the element
// follows every frame, a moving camera and a resize. Drawing comes after the
// frame's per-frame steps, routines and animation, from the camera the world
// was drawn with. A followed point off the view puts the element off screen,
// unless `keepOnScreen` is set: then the element is moved, by as little as
// it takes, to lie wholly on the canvas (centred where it is larger), so a
// label over a character near an edge stays readable.
//
// It needs an enabled UIRect on the same object. While it is disabled, or
// when the engine has no main camera (none active, or no rendering module),
// the element is laid out by its anchors as if this component were absent.
#pragma once

#include "core/kernel/reflect.h"
#include "core/kernel/ref.h"
#include "core/render/camera.h"
#include "core/ui/ui_layout.h"

namespace core {

class UIWorldAnchor : public Component {
public:
    static void describe(TypeBuilder<UIWorldAnchor>& t);

    ObjectRef target;           // optional: the object followed; unset, the element's own object
    Vec2 worldOffset{};         // world units added to the followed position
    bool keepOnScreen = false;  // moved back onto the canvas when the point would put it partly off

    // The world point followed now.
    Vec2 worldPoint() const;
};

// Where `world` falls on a canvas scaled by `canvas`, seen through `view`:
// canvas logical units, y up. `view` must be made for the canvas's output size.
Vec2 worldToCanvasPoint(const CameraView& view, const CanvasScale& canvas, Vec2 world);

// The least move (canvas units) that brings `placed` wholly onto a canvas of
// `canvasSize`, per axis; along an axis where it is larger, the move that
// centres it.
Vec2 moveOntoCanvas(const Placement& placed, Vec2 canvasSize);

}  // namespace core
