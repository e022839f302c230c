/*
 * Draws a texture, or a chosen part of it, stretched over the object's projected rect. Without a
 * texture it fills the rect with the draw colour, its alpha scaled by the painter's.
 */
#include "engine/ui/RawImage.hpp"

#include "engine/ui/RectTransform.hpp"
#include "engine/ui/UiPainter.hpp"

namespace engine::ui {

void RawImage::Draw(UiPainter& painter) const {
    const UiPainter::Quad quad = painter.Project(Rect(), Rect().GetRect());
    if (!texture) {
        painter.Context().FillRect(quad.destination, DrawColor().WithAlpha(DrawColor().a * painter.Alpha()));
        return;
    }
    const float width = static_cast<float>(texture->Width());
    const float height = static_cast<float>(texture->Height());
    // Flips y, as uvRect counts from the bottom and the source from the top: for y 0 and height
    // 0.5 of a 100-pixel texture, the source starts at 50.
    const engine::Rect source{uvRect.x * width, (1.0f - uvRect.y - uvRect.height) * height, uvRect.width * width,
                              uvRect.height * height};
    painter.Context().DrawTexture(*texture, source, quad.destination, painter.StyleFor(quad, DrawColor()));
}

}  // namespace engine::ui
