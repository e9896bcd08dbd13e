/*
 * Keeps a text string, traces each change of its content, and turns the public fields into a
 * TextStyle for the painter.
 */
#include "engine/ui/Text.hpp"

#include "engine/core/base/Trace.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/render/Painter.hpp"

namespace engine {

void Text::setText(std::string text) {
    if (text == text_)
        return;
    text_ = std::move(text);
    Trace::event("text", {{"obj", gameObject().path()}, {"text", text_}});
}

void Text::paint(Painter& painter, const Rect& rect) const {
    if (text_.empty())
        return;
    TextStyle style;
    style.size = fontSize;
    style.color = drawColor();
    if (style.color.a <= 0)
        return;
    int a = int(alignment);
    // The enum runs in rows of three: MiddleRight is 5, so x = 2 * 0.5 = 1 and y = 1 - 1 * 0.5 =
    // 0.5.
    style.align = {float(a % 3) * 0.5f, 1.0f - float(a / 3) * 0.5f};
    style.bold = fontStyle == FontStyle::Bold;
    style.wrap = horizontalOverflow == HorizontalWrapMode::Wrap;
    style.lineSpacing = lineSpacing;
    painter.text(text_, rect.min(), rect.max(), style);
}

} // namespace engine
