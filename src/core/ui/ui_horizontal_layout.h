// UIHorizontalLayout: lines up the shown children of a UI element in a row,
// centred on the element, `spacing` logical units apart edge to edge.
//
// It moves only what a row needs: the x of `offset` of each active child
// whose UIRect is anchored at the element's horizontal middle (both anchors'
// x at 0.5); other children, and every y, keep their settings. A child that
// is switched off leaves no gap, so a row whose buttons differ by platform
// or by state stays centred. The row is laid out every frame, before
// drawing, from the children's `size`, so it follows any change at once.
//
// With `members` set the row is those objects, in list order, instead of
// the children: elements that other code or recordings find by their path
// under the element's parent can line up without moving in the tree. They
// are placed as children would be, so they should be the element's children
// or share a parent that lays out like the element.
#pragma once

#include <vector>

#include "core/kernel/reflect.h"
#include "core/kernel/ref.h"

namespace core {

class UIHorizontalLayout : public Component {
public:
    static void describe(TypeBuilder<UIHorizontalLayout>& t);

    float spacing = 0;
    std::vector<ObjectRef> members;  // the row when set; unset or destroyed entries are skipped

    // Places the children now (also called every frame while enabled).
    void arrange();

protected:
    void onEnable() override { arrange(); }
    void update() override { arrange(); }
};

}  // namespace core
