/*
 * Finds a graphic's rect and canvas through its object and tests screen points against the padded
 * rect, edges included.
 */
#include "engine/ui/Graphic.hpp"

#include "engine/core/Object.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/RectTransform.hpp"

namespace engine::ui {

void Graphic::Awake() { RectOf(GetObject()); }

RectTransform& Graphic::Rect() const { return RectOf(GetObject()); }

Canvas* Graphic::GetCanvas() const { return GetObject().GetInParent<Canvas>(true); }

bool Graphic::IsHitBy(Vec2 screenPoint) const {
    Vec2 local;
    const RectTransform& rect = Rect();
    if (!rect.ScreenToLocal(screenPoint, local)) return false;
    const engine::Rect area = rect.GetRect();
    // Positive padding moves an edge inwards: with area.x 0, width 100 and 10 on both sides,
    // local.x hits from 10 to 90.
    return local.x >= area.x + raycastPadding.left && local.x <= area.x + area.width - raycastPadding.right &&
           local.y >= area.y + raycastPadding.bottom && local.y <= area.y + area.height - raycastPadding.top;
}

}  // namespace engine::ui
