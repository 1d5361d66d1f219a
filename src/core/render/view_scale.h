// ViewScale: scales its object with the main camera's view, so scenery made
// for one view height fills the view at every output shape.
//
//   {"name": "Backdrop", "components": [{"type": "ViewScale", "referenceHalfHeight": 9}]}
//
// Each per-frame step sets the object's local scale to (k, k, its z scale),
// k = the main camera's half height on the render output / `referenceHalfHeight`:
// scenery laid out for a view of half height 9, as a child of the camera's
// rig, fills a taller or shorter view the same way. Without a main camera
// the scale is left as it is.
#pragma once

#include "core/kernel/reflect.h"

namespace core {

class ViewScale : public Component {
public:
    static void describe(TypeBuilder<ViewScale>& t);

    float referenceHalfHeight = 5;  // the view half height the object was laid out for

protected:
    void update() override;
};

}  // namespace core
