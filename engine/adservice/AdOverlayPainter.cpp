/*
 * Passes each shape to the painter in list order, as a filled rectangle or a line of text, so a
 * later shape is painted over an earlier one.
 */
#include "engine/adservice/AdOverlayPainter.hpp"

#include "engine/render/Painter.hpp"

namespace engine {

void paintAdOverlay(Painter& painter, const std::vector<OverlayShape>& shapes) {
    // Shape rectangles are in screen pixels, so a transform left by earlier drawing would shift
    // them.
    painter.resetTransform();
    for (const OverlayShape& s : shapes) {
        if (s.kind == OverlayShape::Kind::Rect) {
            painter.fillRect(s.rect.min, s.rect.max, s.colour, s.rounding);
            continue;
        }
        TextStyle style;
        style.size = s.textSize;
        style.color = s.colour;
        style.bold = true;
        style.wrap = false;
        painter.text(s.text, s.rect.min, s.rect.max, style);
    }
}

} // namespace engine
