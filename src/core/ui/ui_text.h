// UIText: a line (or lines, at '\n') of UTF-8 text in a UI element's rectangle.
//
// The text is set in `font` (a font file, relative to the data folder; empty
// for the system font) with the system CJK font filling in missing glyphs, so
// Chinese always shows. `fontSize` is in logical units; it is drawn at the
// output's real pixel size (canvas and local scale applied), so it stays
// crisp on high-DPI screens. `alignment` says which point of the rectangle
// the text's box is pinned to. Clip animation drives its alpha.
//
// A caption over scenery sets `outlineWidth` (logical units, like
// `fontSize`; 0 draws none) and a dark `outlineColor`: every glyph gets a
// rim of that colour, so pale text stays legible over a pale cloud or
// column. The rim fades with the text and never moves it.
#pragma once

#include <cstdint>
#include <string>

#include "core/anim/animated.h"
#include "core/kernel/reflect.h"
#include "core/render/rect.h"
#include "core/ui/ui_graphic.h"

namespace core {

enum class TextAnchor : std::uint8_t { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

template <>
struct EnumNames<TextAnchor> {
    static constexpr std::pair<const char*, TextAnchor> values[] = {
        {"TopLeft", TextAnchor::TopLeft},       {"Top", TextAnchor::Top},
        {"TopRight", TextAnchor::TopRight},     {"Left", TextAnchor::Left},
        {"Center", TextAnchor::Center},         {"Right", TextAnchor::Right},
        {"BottomLeft", TextAnchor::BottomLeft}, {"Bottom", TextAnchor::Bottom},
        {"BottomRight", TextAnchor::BottomRight},
    };
};

class UIText : public Component, public UiGraphic, public AnimatedAlpha {
public:
    static void describe(TypeBuilder<UIText>& t);

    std::string font;
    float fontSize = 40;
    Color color{};
    TextAnchor alignment = TextAnchor::Center;
    float outlineWidth = 0;
    Color outlineColor{0, 0, 0, 1};

    void setText(std::string text) { text_ = std::move(text); }
    const std::string& text() const { return text_; }

    // The box the text took when last drawn, in output pixels (empty before).
    Rect drawnBox() const { return drawnBox_; }

    float animatedAlpha() const override { return color.a; }
    void setAnimatedAlpha(float alpha) override { color.a = alpha; }

    void drawUi(RenderDevice& device, const UiDrawContext& context) override;

private:
    std::string text_;
    Rect drawnBox_{};
};

}  // namespace core
