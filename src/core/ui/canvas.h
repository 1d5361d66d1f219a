// Canvas: the root of a screen-space user interface.
//
// The UI objects below it lay out inside the whole output. Their sizes are in
// logical units of a reference resolution: the canvas scales that resolution
// to the output (see canvasScale), so the UI fills screens of any aspect
// ratio, portrait or landscape, without bars and without stretching. Canvases
// draw in ascending sortOrder; a higher one is on top and gets pointer presses
// first. A canvas below another canvas is part of the outer one's tree.
#pragma once

#include "core/kernel/reflect.h"
#include "core/ui/ui_layout.h"

namespace core {

class UiSystem;

class Canvas : public Component {
public:
    static void describe(TypeBuilder<Canvas>& t);
    ~Canvas() override;

    Vec2 referenceSize{1080, 1920};
    float matchWidthOrHeight = 0.5f;  // 0: scale with the width, 1: with the height
    int sortOrder = 0;

    // For the UI system's current output size.
    CanvasScale scale() const;
    float scaleFactor() const { return scale().factor; }
    Vec2 logicalSize() const { return scale().logicalSize; }

protected:
    void onEnable() override;
    void onDisable() override;

private:
    UiSystem* system_ = nullptr;  // the system it is listed with while enabled
};

}  // namespace core
