/*
 * Moves a content rect inside a view in response to drags, the wheel and normalized positions.
 * Bounds of both are compared in the view's local space, and CalculateOffset returns the
 * correction that keeps the content covering the view. Changes pass through MoveContentTo, which
 * respects the enabled axes and raises onValueChanged. A drag stores its start in OnBeginDrag,
 * which OnDrag builds on; while it lasts, LateUpdate leaves the content alone.
 */
#include "engine/ui/ScrollRect.hpp"

#include "engine/core/Object.hpp"
#include "engine/math/MathUtil.hpp"
#include "engine/ui/LayoutRebuilder.hpp"
#include "engine/ui/RectTransform.hpp"

#include <algorithm>
#include <cmath>

namespace engine::ui {
namespace {

// Tolerance for float rounding, so content resting on an edge is not corrected again and again.
constexpr float Slack = 0.001f;

float& AxisValue(Vec2& vector, int axis) { return axis == 0 ? vector.x : vector.y; }
float AxisValue(const Vec2& vector, int axis) { return axis == 0 ? vector.x : vector.y; }

}  // namespace

RectTransform* ScrollRect::View() const {
    // An empty viewport handle makes this object's own rect the view.
    if (RectTransform* view = viewport.Get()) return view;
    return GetObject().Get<RectTransform>();
}

ScrollRect::Bounds ScrollRect::ViewBounds() const {
    const engine::Rect rect = View()->GetRect();
    return {rect.Min(), rect.Max()};
}

ScrollRect::Bounds ScrollRect::ContentBounds() const {
    const RectTransform* view = View();
    const RectTransform* moved = content.Get();
    // Starts inside out so that the first corner replaces both ends. Taking all four corners gives
    // an enclosing box even when the content is rotated against the view.
    Bounds bounds{{1e9f, 1e9f}, {-1e9f, -1e9f}};
    for (const Vec2 corner : moved->WorldCorners()) {
        const Vec2 local = view->GetObject().InverseTransformPoint(Vec3{corner.x, corner.y}).XY();
        bounds.min = {std::min(bounds.min.x, local.x), std::min(bounds.min.y, local.y)};
        bounds.max = {std::max(bounds.max.x, local.x), std::max(bounds.max.y, local.y)};
    }
    // Content smaller than the view counts as view-sized, grown away from its pivot.
    const Vec2 viewSize = ViewBounds().Size();
    const Vec2 pivot = moved->Pivot();
    for (int axis = 0; axis < 2; ++axis) {
        const float excess = AxisValue(viewSize, axis) - AxisValue(bounds.Size(), axis);
        if (excess <= 0.0f) continue;
        // For a view 100 high and content 60 high with its pivot at the top (1), the excess of 40
        // all goes below, which keeps the content's top edge where it is.
        AxisValue(bounds.min, axis) -= excess * AxisValue(pivot, axis);
        AxisValue(bounds.max, axis) += excess * (1.0f - AxisValue(pivot, axis));
    }
    return bounds;
}

// Takes a proposed move and returns what to add to it. For a view 0..100 and content -100..200, a
// move of 150 would put the content's lower edge at 50; the result is -50, leaving it at 0.
// Disabled axes and unrestricted movement get zero.
Vec2 ScrollRect::CalculateOffset(Vec2 delta) const {
    Vec2 offset;
    if (movementType == MovementType::Unrestricted) return offset;
    const Bounds view = ViewBounds();
    const Bounds moved = ContentBounds();
    for (int axis = 0; axis < 2; ++axis) {
        if (!(axis == 0 ? horizontal : vertical)) continue;
        const float minOffset = AxisValue(view.min, axis) - (AxisValue(moved.min, axis) + AxisValue(delta, axis));
        const float maxOffset = AxisValue(view.max, axis) - (AxisValue(moved.max, axis) + AxisValue(delta, axis));
        if (minOffset < -Slack)
            AxisValue(offset, axis) = minOffset;
        else if (maxOffset > Slack)
            AxisValue(offset, axis) = maxOffset;
    }
    return offset;
}

void ScrollRect::MoveContentTo(Vec2 position) {
    RectTransform* moved = content.Get();
    const Vec2 current = moved->AnchoredPosition();
    if (!horizontal) position.x = current.x;
    if (!vertical) position.y = current.y;
    // Listeners hear nothing when the content does not move. Otherwise they are called after the
    // move, with the new normalized positions.
    if (position == current) return;
    moved->SetAnchoredPosition(position);
    onValueChanged.Invoke({HorizontalNormalizedPosition(), VerticalNormalizedPosition()});
}

void ScrollRect::LateUpdate() {
    if (!content.Get() || isDragging) return;
    // A zero move tests the content where it stands, which catches a view or content that changed
    // size since the last move.
    const Vec2 offset = CalculateOffset({});
    if (offset.x != 0.0f || offset.y != 0.0f) MoveContentTo(content->AnchoredPosition() + offset);
}

bool ScrollRect::LocalCursor(const PointerEventData& eventData, Vec2& local) const {
    return View()->ScreenToLocal(eventData.position, local);
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData&) {}

void ScrollRect::OnBeginDrag(PointerEventData& eventData) {
    if (eventData.button != PointerButton::Left || !content.Get() || !IsActiveAndEnabled()) return;
    // If the cursor cannot be mapped into the view, the drag does not start and later OnDrag calls
    // return early.
    if (!LocalCursor(eventData, pointerStart)) return;
    contentStart = content->AnchoredPosition();
    isDragging = true;
}

void ScrollRect::OnDrag(PointerEventData& eventData) {
    if (!isDragging || eventData.button != PointerButton::Left) return;
    Vec2 local;
    if (!LocalCursor(eventData, local)) return;
    // Measured from the drag's start rather than summed per event, so after pulling past an edge
    // the content stays under the same grab point once the cursor returns.
    Vec2 position = contentStart + (local - pointerStart);
    // CalculateOffset expects a move relative to the present position, not to the drag's start.
    position += CalculateOffset(position - content->AnchoredPosition());
    MoveContentTo(position);
}

void ScrollRect::OnEndDrag(PointerEventData& eventData) {
    if (eventData.button == PointerButton::Left) isDragging = false;
}

void ScrollRect::OnScroll(PointerEventData& eventData) {
    if (!content.Get() || !IsActiveAndEnabled()) return;
    Vec2 delta = eventData.scrollDelta;
    // Turning the wheel away from the user gives positive y; negated, it lowers the content and
    // reveals what lies above.
    delta.y = -delta.y;
    if (vertical && !horizontal) {
        // With one axis enabled, the stronger component drives it, so a sideways wheel can scroll
        // a vertical list: (3, -1) at this point becomes (0, 3).
        if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
        delta.x = 0.0f;
    }
    if (horizontal && !vertical) {
        if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
        delta.y = 0.0f;
    }
    Vec2 position = content->AnchoredPosition() + delta * scrollSensitivity;
    position += CalculateOffset(position - content->AnchoredPosition());
    MoveContentTo(position);
}

float ScrollRect::Normalized(int axis) const {
    if (!content.Get()) return 0.0f;
    const Bounds view = ViewBounds();
    const Bounds moved = ContentBounds();
    const float range = AxisValue(moved.Size(), axis) - AxisValue(view.Size(), axis);
    // Content that fits has no range to divide by, so the answer is one of the two ends.
    if (range <= Slack) return AxisValue(view.min, axis) > AxisValue(moved.min, axis) + Slack ? 1.0f : 0.0f;
    // 0 means the left or bottom edges meet, 1 the right or top ones. For a view 0..100 and
    // content -150..150 the range is 200 and the result 150 / 200 = 0.75.
    return (AxisValue(view.min, axis) - AxisValue(moved.min, axis)) / range;
}

void ScrollRect::SetNormalized(int axis, float position) {
    if (!content.Get()) return;
    const Bounds view = ViewBounds();
    const Bounds moved = ContentBounds();
    const float range = AxisValue(moved.Size(), axis) - AxisValue(view.Size(), axis);
    // The inverse of Normalized: with the same bounds, 0.25 wants the content's minimum at -50, so
    // it moves by -50 + 150 = 100. When the content fits, the range is about zero and the two
    // minimum edges are lined up.
    const float wantedMin = AxisValue(view.min, axis) - math::Clamp01(position) * range;
    Vec2 anchored = content->AnchoredPosition();
    AxisValue(anchored, axis) += wantedMin - AxisValue(moved.min, axis);
    MoveContentTo(anchored);
}

float ScrollRect::VerticalNormalizedPosition() const { return Normalized(1); }
void ScrollRect::SetVerticalNormalizedPosition(float position) { SetNormalized(1, position); }
float ScrollRect::HorizontalNormalizedPosition() const { return Normalized(0); }
void ScrollRect::SetHorizontalNormalizedPosition(float position) { SetNormalized(0, position); }

}  // namespace engine::ui
