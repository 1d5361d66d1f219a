// UiGraphic: what the UI system draws for a UI element (texts, images).
//
// A component that is a UiGraphic and sits on an object under a canvas is
// drawn by the UiSystem in tree order, inside the pixel rectangle the
// element's layout gives it. The interface lets other modules add kinds of
// UI drawing without the system knowing them.
#pragma once

#include "core/math/vec.h"
#include "core/render/rect.h"

namespace core {

class RenderDevice;
class Sprite;
class UiSystem;

struct UiDrawContext {
    UiSystem& system;
    Rect rect;                 // the element's rectangle in output pixels
    Vec2 pixelsPerUnit{1, 1};  // output pixels per logical unit, canvas and local scales included
    Color tint{};              // the state colour of a button on the same object (white without one)
};

class UiGraphic {
public:
    virtual ~UiGraphic() = default;
    // Draws the element; called only while the component is enabled on an active object.
    virtual void drawUi(RenderDevice& device, const UiDrawContext& context) = 0;
    // The picture it draws, if any, for the frame that first shows it to
    // have decoded beforehand.
    virtual const Sprite* picture() const { return nullptr; }
};

}  // namespace core
