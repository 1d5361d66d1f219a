#include "core/ui/ui_text.h"

#include <algorithm>

#include "core/render/render_device.h"
#include "core/kernel/reflect.h"
#include "core/ui/ui_system.h"

namespace core {

// Drawing hands the anchor straight to the device, so the two lists must stay in step.
static_assert(static_cast<int>(TextAnchor::BottomRight) == static_cast<int>(TextAlign::BottomRight) &&
              static_cast<int>(TextAnchor::Center) == static_cast<int>(TextAlign::Center));

void UIText::describe(TypeBuilder<UIText>& t) {
    t.name("UIText");
    t.field("text", &UIText::text_);
    t.field("font", &UIText::font);
    t.field("fontSize", &UIText::fontSize);
    t.field("color", &UIText::color);
    t.field("alignment", &UIText::alignment);
    t.field("outlineWidth", &UIText::outlineWidth);
    t.field("outlineColor", &UIText::outlineColor);
}

void UIText::drawUi(RenderDevice& device, const UiDrawContext& context) {
    drawnBox_ = {};
    const float pixelSize = fontSize * context.pixelsPerUnit.y;
    if (text_.empty() || !(pixelSize >= 1) || !(color.a > 0)) return;
    const Rect& r = context.rect;
    const int column = static_cast<int>(alignment) % 3;  // 0 left, 1 centre, 2 right
    const int row = static_cast<int>(alignment) / 3;     // 0 top, 1 middle, 2 bottom
    const Vec2 at{r.x + r.w * 0.5f * static_cast<float>(column), r.y + r.h * 0.5f * static_cast<float>(row)};
    // A rim asked for is at least one pixel wide, however small the output.
    const float rim = outlineWidth > 0 ? std::max(outlineWidth * context.pixelsPerUnit.y, 1.0f) : 0.0f;
    drawnBox_ = device.drawText(context.system.font(font), text_, at, pixelSize, color,
                                static_cast<TextAlign>(static_cast<int>(alignment)), {rim, outlineColor});
}

}  // namespace core
