/*
 * Turns pointer drags into window moves. Awake fills in the window and canvas that were not set,
 * the start of a drag brings the window in front of its siblings, and each drag step is scaled to
 * canvas units, added to the current anchored position and passed through Clamped.
 */
#include "game/ui/UIDragWindow.hpp"

#include "engine/core/Object.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/PointerEventData.hpp"
#include "engine/ui/RectTransform.hpp"

#include <algorithm>
#include <cmath>

namespace game {

namespace {

/// Whole units, halves to even (the default rounding mode).
float RoundHalfToEven(float value) { return std::nearbyint(value); }

}  // namespace

void UIDragWindow::Awake() {
    engine::Object* parent = GetObject().Parent();
    if (!window && parent) window = parent->Get<engine::ui::RectTransform>();
    if (!canvas) canvas = GetObject().GetInParent<engine::ui::Canvas>(true);
}

void UIDragWindow::OnBeginDrag(engine::ui::PointerEventData&) {
    if (engine::ui::RectTransform* moved = window.Get()) moved->GetObject().SetAsLastSibling();
}

void UIDragWindow::OnDrag(engine::ui::PointerEventData& eventData) {
    engine::ui::RectTransform* moved = window.Get();
    if (!moved) return;
    engine::ui::Canvas* scaling = canvas.Get();
    // A nested canvas takes its root's scale.
    const float scale = std::max(MinScaleFactor, scaling ? scaling->RootCanvas().ScaleFactor() : 1.0f);
    // The delta is in screen pixels: at scale 2, a 10 pixel drag moves the window 5 units.
    const engine::Vec2 position = moved->AnchoredPosition() + eventData.delta / scale;
    const engine::ui::RectTransform* parent = moved->ParentRectTransform();
    const engine::Vec2 parentSize = parent ? parent->Size() : engine::Vec2{};
    moved->SetAnchoredPosition(Clamped(position, moved->Size(), parentSize, parent != nullptr));
}

engine::Vec2 UIDragWindow::Clamped(engine::Vec2 position, engine::Vec2 windowSize, engine::Vec2 parentSize,
                                   bool hasParent) {
    if (hasParent) {
        // Positions count from centre to centre. A 200 wide window in a 400 wide parent reaches
        // 276, which leaves its left edge at 176, 24 units inside the parent's right edge at 200.
        const float sideReach = (parentSize.x + windowSize.x) / 2.0f - Margin;
        position.x = std::clamp(position.x, -sideReach, std::max(-sideReach, sideReach));
        const float lowest = Margin - (parentSize.y + windowSize.y) / 2.0f;
        // std::clamp needs ordered bounds; std::max keeps them so for extreme sizes.
        position.y = std::clamp(position.y, lowest, std::max(lowest, (parentSize.y - windowSize.y) / 2.0f));
    }
    return {RoundHalfToEven(position.x), RoundHalfToEven(position.y)};
}

}  // namespace game
