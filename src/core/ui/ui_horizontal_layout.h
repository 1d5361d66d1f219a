// UIHorizontalLayout: lines up the shown children of a UI element in a row,
// centred on the element, `spacing` logical units apart edge to edge.
//
// It moves only what a row needs: the x of `offset` of each active child
// whose UIRect is anchored at the element's horizontal middle (both anchors'
// x at 0.5); other children, and every y, keep their settings. A child that
// is switched off leaves no gap, so a row whose buttons differ by platform
// or by state stays centred. The row is laid out every frame, before
// drawing, from the children's `size`, so it follows any change at once.
#pragma once

#include "core/reflect/reflect.h"

namespace core {

class UIHorizontalLayout : public Component {
public:
    static void describe(TypeBuilder<UIHorizontalLayout>& t);

    float spacing = 0;

    // Places the children now (also called every frame while enabled).
    void arrange();

protected:
    void onEnable() override { arrange(); }
    void update() override { arrange(); }
};

}  // namespace core
