/*
 * Computes a UI object's rect from its parent's rect and keeps the object's local position in step
 * with the anchored position. Setters share one pattern: capture the placement, adopt any move
 * made directly on the object, change fields, then Commit. Sync writes the local position and
 * remembers it in writtenLocal, which is how AdoptExternalMove later recognises a move from
 * elsewhere. Sizes are not cached; GetRect works them out through the chain of parent rects on
 * each call.
 */
#include "engine/ui/RectTransform.hpp"

#include "engine/core/Object.hpp"
#include "engine/ui/Canvas.hpp"

namespace engine::ui {
namespace {

Vec2 Scale(Vec2 a, Vec2 b) { return {a.x * b.x, a.y * b.y}; }
Vec2 LerpPoint(Vec2 a, Vec2 b, Vec2 t) { return {a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y}; }

}  // namespace

RectTransform& RectOf(Object& object) {
    if (auto* rect = object.Get<RectTransform>()) return *rect;
    return object.Add<RectTransform>();
}

void RectTransform::Awake() { Sync(); }

RectTransform::Placement RectTransform::CurrentPlacement() const {
    return {anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition};
}

void RectTransform::Commit(const Placement& before) {
    // Marks the subtree only when some field differs from the captured placement, so a layout is
    // not invalidated for nothing. Sync runs either way, since the parent's rect may have changed.
    if (!(CurrentPlacement() == before)) GetObject().MarkSubtreeChanged();
    Sync();
}

Vec2 RectTransform::AnchoredPosition() const {
    AdoptExternalMove();
    return anchoredPosition;
}

void RectTransform::SetAnchorMin(Vec2 value) {
    const Placement before = CurrentPlacement();
    // Adopting comes before the new anchor is stored, because it converts the local position using
    // the current anchors and pivot. With the new anchor already in place, the same move would
    // yield a different anchored position.
    AdoptExternalMove();
    anchorMin = value;
    Commit(before);
}

void RectTransform::SetAnchorMax(Vec2 value) {
    const Placement before = CurrentPlacement();
    AdoptExternalMove();
    anchorMax = value;
    Commit(before);
}

void RectTransform::SetAnchors(Vec2 min, Vec2 max) {
    const Placement before = CurrentPlacement();
    AdoptExternalMove();
    anchorMin = min;
    anchorMax = max;
    Commit(before);
}

void RectTransform::SetPivot(Vec2 value) {
    const Placement before = CurrentPlacement();
    AdoptExternalMove();
    pivot = value;
    Commit(before);
}

void RectTransform::SetSizeDelta(Vec2 value) {
    const Placement before = CurrentPlacement();
    AdoptExternalMove();
    sizeDelta = value;
    Commit(before);
}

void RectTransform::SetAnchoredPosition(Vec2 value) {
    const Placement before = CurrentPlacement();
    AdoptExternalMove();
    anchoredPosition = value;
    Commit(before);
}

Vec2 RectTransform::OffsetMin() const { return AnchoredPosition() - Scale(sizeDelta, pivot); }

Vec2 RectTransform::OffsetMax() const { return AnchoredPosition() + Scale(sizeDelta, Vec2{1.0f, 1.0f} - pivot); }

void RectTransform::SetOffsetMin(Vec2 value) {
    const Placement before = CurrentPlacement();
    // OffsetMin adopts any outside move before the fields change. The upper-right corner stays
    // put: with size 100, pivot 0.5 and position 0, moving the minimum from -50 to -30 gives size
    // 80 and position 10, so the maximum is still 10 + 40 = 50.
    const Vec2 offset = value - OffsetMin();
    sizeDelta -= offset;
    anchoredPosition += Scale(offset, Vec2{1.0f, 1.0f} - pivot);
    Commit(before);
}

void RectTransform::SetOffsetMax(Vec2 value) {
    const Placement before = CurrentPlacement();
    const Vec2 offset = value - OffsetMax();
    sizeDelta += offset;
    // The mirror case: growing by the offset while shifting the pivot by its own fraction leaves
    // the lower-left corner in place.
    anchoredPosition += Scale(offset, pivot);
    Commit(before);
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    const Placement before = CurrentPlacement();
    AdoptExternalMove();
    const Vec2 parentSize = ParentRect().Size();
    // Takes off what the anchors already span. For size 150 in a parent 400 wide with anchors 0.25
    // and 0.75, the delta is 150 - 200 = -50.
    AxisRef(sizeDelta, axis) = size - AxisOf(parentSize, axis) * (AxisOf(anchorMax, axis) - AxisOf(anchorMin, axis));
    Commit(before);
}

void RectTransform::Place(Vec2 anchor, Vec2 position, Vec2 size) {
    const Placement before = CurrentPlacement();
    anchorMin = anchor;
    anchorMax = anchor;
    pivot = anchor;
    sizeDelta = size;
    // The adopted position is overwritten on the next line, but the call still matters: it updates
    // writtenLocal. Otherwise the Sync inside Commit would take a pending outside move as newer
    // and replace the requested position.
    AdoptExternalMove();
    anchoredPosition = position;
    Commit(before);
}

void RectTransform::Stretch(Vec2 offsetMin, Vec2 offsetMax) {
    const Placement before = CurrentPlacement();
    AdoptExternalMove();
    anchorMin = {0.0f, 0.0f};
    anchorMax = {1.0f, 1.0f};
    sizeDelta = offsetMax - offsetMin;
    // Insets of 10 on all sides are offsets 10 and -10: the size delta is -20 and, at pivot 0.5,
    // the position is 10 - 10 = 0.
    anchoredPosition = offsetMin + Scale(sizeDelta, pivot);
    Commit(before);
}

float RectTransform::Rotation() const { return GetObject().LocalRotation(); }

void RectTransform::SetRotation(float degrees) { GetObject().SetLocalRotation(degrees); }

Rect RectTransform::GetRect() const {
    const Vec2 parentSize = ParentRect().Size();
    // Where the anchors coincide, the span is zero and the size delta is the whole size. The same
    // holds without a parent rect, whose size counts as zero.
    const Vec2 size = Scale(parentSize, anchorMax - anchorMin) + sizeDelta;
    return Rect{-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

std::array<Vec2, 4> RectTransform::WorldCorners() const {
    Sync();
    const Rect rect = GetRect();
    const Object& object = GetObject();
    return {object.TransformPoint(Vec3{rect.x, rect.y}).XY(),
            object.TransformPoint(Vec3{rect.x, rect.y + rect.height}).XY(),
            object.TransformPoint(Vec3{rect.x + rect.width, rect.y + rect.height}).XY(),
            object.TransformPoint(Vec3{rect.x + rect.width, rect.y}).XY()};
}

RectTransform* RectTransform::ParentRectTransform() const {
    Object* parent = GetObject().Parent();
    return parent ? parent->Get<RectTransform>() : nullptr;
}

Rect RectTransform::ParentRect() const {
    const RectTransform* parent = ParentRectTransform();
    return parent ? parent->GetRect() : Rect{};
}

// On failure localPoint is left untouched, so callers must check the result. The mapping goes
// through the root canvas, even when the nearest canvas is nested.
bool RectTransform::ScreenToLocal(Vec2 screenPoint, Vec2& localPoint) const {
    const Canvas* canvas = GetObject().GetInParent<Canvas>(true);
    if (!canvas) return false;
    Vec3 world;
    if (!canvas->RootCanvas().ScreenToWorld(screenPoint, world)) return false;
    Sync();
    localPoint = GetObject().InverseTransformPoint(world).XY();
    return true;
}

Vec2 RectTransform::LocalToScreen(Vec2 localPoint) const {
    Sync();
    const Vec3 world = GetObject().TransformPoint(Vec3{localPoint.x, localPoint.y});
    const Canvas* canvas = GetObject().GetInParent<Canvas>(true);
    // Without a canvas, world x and y are returned as they are.
    return canvas ? canvas->RootCanvas().WorldToScreen(world) : world.XY();
}

bool RectTransform::ContainsScreenPoint(Vec2 screenPoint) const {
    Vec2 local;
    if (!ScreenToLocal(screenPoint, local)) return false;
    const Rect rect = GetRect();
    // All four edges count as inside, so a point on a border shared by two rects is in both.
    return local.x >= rect.x && local.y >= rect.y && local.x <= rect.x + rect.width && local.y <= rect.y + rect.height;
}

// The point between the anchors, at the pivot's fraction, from which the anchored position is
// measured. In a parent spanning -100 to 100 with anchors 0 and 1, a pivot of 0.25 gives -100 +
// 200 * 0.25 = -50.
Vec2 RectTransform::AnchorReference() const {
    const Rect parent = ParentRect();
    return parent.Min() + Scale(parent.Size(), LerpPoint(anchorMin, anchorMax, pivot));
}

void RectTransform::AdoptExternalMove() const {
    // Until the first Sync there is no written value to compare with, so the object's initial x
    // and y are not adopted.
    if (!hasWritten) return;
    const Vec3 local = GetObject().LocalPosition();
    if (local == writtenLocal) return;
    anchoredPosition = local.XY() - AnchorReference();
    writtenLocal = local;
}

void RectTransform::Sync() const {
    // Must come first, or the write below would undo a move made directly on the object.
    AdoptExternalMove();
    const Vec2 position = AnchorReference() + anchoredPosition;
    Object& object = GetObject();
    // Depth is not part of the placement, so the object's own z is carried over.
    const Vec3 local{position.x, position.y, object.LocalPosition().z};
    if (!(local == object.LocalPosition())) object.SetLocalPosition(local);
    writtenLocal = local;
    hasWritten = true;
}

}  // namespace engine::ui
