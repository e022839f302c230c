#pragma once

#include "engine/core/Component.hpp"
#include "engine/math/Rect.hpp"
#include "engine/math/Vector.hpp"

#include <array>

namespace engine::ui {

enum class Axis { Horizontal = 0, Vertical = 1 };

/// Places a UI object inside its parent's rectangle: anchors (fractions of the parent's rect),
/// a pivot (fraction of its own rect, where its transform origin sits), an anchored position
/// (pivot relative to the anchors) and a size delta (size beyond the anchors' span). The object's
/// local position follows; moving the object by code moves the anchored position with it. A
/// change of placement counts as a change of the object's subtree (Object::SubtreeVersion); a
/// move made by code does not.
class RectTransform : public Component {
public:
    [[nodiscard]] Vec2 AnchorMin() const { return anchorMin; }
    [[nodiscard]] Vec2 AnchorMax() const { return anchorMax; }
    [[nodiscard]] Vec2 Pivot() const { return pivot; }
    [[nodiscard]] Vec2 SizeDelta() const { return sizeDelta; }
    [[nodiscard]] Vec2 AnchoredPosition() const;
    void SetAnchorMin(Vec2 value);
    void SetAnchorMax(Vec2 value);
    void SetAnchors(Vec2 min, Vec2 max);
    /// Keeps the anchored position, so the rect turns about the new pivot.
    void SetPivot(Vec2 value);
    void SetSizeDelta(Vec2 value);
    void SetAnchoredPosition(Vec2 value);
    /// Lower-left and upper-right corners relative to the anchor corners.
    [[nodiscard]] Vec2 OffsetMin() const;
    [[nodiscard]] Vec2 OffsetMax() const;
    void SetOffsetMin(Vec2 value);
    void SetOffsetMax(Vec2 value);
    /// Size along one axis whatever the anchors' span.
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    /// Anchors and pivot at one point, with a size and position: the common case in code.
    void Place(Vec2 anchor, Vec2 anchoredPosition, Vec2 size);
    /// Anchors over the whole parent with the given offsets.
    void Stretch(Vec2 offsetMin = {}, Vec2 offsetMax = {});

    /// Degrees about z (the object's local rotation).
    [[nodiscard]] float Rotation() const;
    void SetRotation(float degrees);

    /// The rect in local space: origin at the pivot.
    [[nodiscard]] Rect GetRect() const;
    [[nodiscard]] Vec2 Size() const { return GetRect().Size(); }
    /// World corners: bottom-left, top-left, top-right, bottom-right.
    [[nodiscard]] std::array<Vec2, 4> WorldCorners() const;
    /// The rect of the parent RectTransform; an empty rect at the origin for any other parent.
    [[nodiscard]] Rect ParentRect() const;
    [[nodiscard]] RectTransform* ParentRectTransform() const;

    /// Screen pixels (origin bottom-left) to this rect's local space, through its canvas;
    /// false when the point cannot be mapped (no canvas, or a flat world canvas).
    bool ScreenToLocal(Vec2 screenPoint, Vec2& localPoint) const;
    [[nodiscard]] Vec2 LocalToScreen(Vec2 localPoint) const;
    [[nodiscard]] bool ContainsScreenPoint(Vec2 screenPoint) const;

    /// Writes the local position from the anchored position for the parent's current rect,
    /// after adopting any move made directly on the object.
    void Sync() const;

    void Awake() override;

private:
    struct Placement {
        Vec2 anchorMin;
        Vec2 anchorMax;
        Vec2 pivot;
        Vec2 sizeDelta;
        Vec2 anchoredPosition;
        bool operator==(const Placement&) const = default;
    };
    [[nodiscard]] Placement CurrentPlacement() const;
    /// Syncs, and tells the object's subtree (and so a layout cache) when the placement changed.
    void Commit(const Placement& before);
    [[nodiscard]] Vec2 AnchorReference() const;
    void AdoptExternalMove() const;

    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 sizeDelta{100.0f, 100.0f};
    mutable Vec2 anchoredPosition;
    mutable Vec3 writtenLocal;
    mutable bool hasWritten = false;
};

/// The object's RectTransform, added when it has none yet.
RectTransform& RectOf(Object& object);

[[nodiscard]] inline float& AxisRef(Vec2& vector, Axis axis) { return axis == Axis::Horizontal ? vector.x : vector.y; }
[[nodiscard]] inline float AxisOf(Vec2 vector, Axis axis) { return axis == Axis::Horizontal ? vector.x : vector.y; }

}  // namespace engine::ui
