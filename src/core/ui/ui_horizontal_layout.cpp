/*
 * Places a row of elements side by side, centred on the parent's middle, in two passes: the first
 * collects the usable rects and sums their widths, the second writes each offset.x.
 */
#include "core/ui/ui_horizontal_layout.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/kernel/scene_object.h"
#include "core/kernel/reflect.h"
#include "core/ui/ui_rect.h"

namespace core {

void UIHorizontalLayout::describe(TypeBuilder<UIHorizontalLayout>& t) {
    t.name("UIHorizontalLayout");
    t.field("spacing", &UIHorizontalLayout::spacing);
    t.field("members", &UIHorizontalLayout::members);
}

void UIHorizontalLayout::arrange() {
    std::vector<UIRect*> row;
    float width = 0;
    const auto consider = [&](SceneObject* o) {
        if (!o || o->destroyed() || !o->activeSelf()) return;
        UIRect* rect = o->getComponent<UIRect>();
        // With both anchors at 0.5 the anchor span is zero, so size.x is the whole width and
        // offset.x counts from the middle.
        if (!rect || !rect->enabled() || rect->anchorMin.x != 0.5f || rect->anchorMax.x != 0.5f) return;
        row.push_back(rect);
        width += std::max(rect->size.x, 0.0f);
    };
    if (members.empty())
        for (SceneObject* child : object().children()) consider(child);
    else
        for (const ObjectRef& member : members) consider(member.get());
    // Also keeps the unsigned row.size() - 1 below from wrapping.
    if (row.empty()) return;
    const float gap = std::isfinite(spacing) ? spacing : 0.0f;
    width += gap * static_cast<float>(row.size() - 1);
    // Widths 100 and 60 with a gap of 20 total 180, so left starts at -90. With centred pivots the
    // offsets become -40 and 60.
    float left = -width / 2;
    for (UIRect* rect : row) {
        const float w = std::max(rect->size.x, 0.0f);
        rect->offset.x = left + rect->pivot.x * w;
        left += w + gap;
    }
}

}  // namespace core
