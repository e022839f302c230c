/*
 * Supplies the geometry that concrete layout groups share: which children to arrange, where a
 * block of them starts and how one child is put in place. A group stores its computed sizes
 * through SetTotals, and the layout reads them back through the size getters. Positions are
 * measured from the left or top edge and turned into anchored positions here.
 */
#include "engine/ui/LayoutGroup.hpp"

#include "engine/core/Object.hpp"
#include "engine/ui/LayoutHash.hpp"
#include "engine/ui/LayoutRebuilder.hpp"

namespace engine::ui {

std::vector<RectTransform*> LayoutGroup::Children() const {
    std::vector<RectTransform*> children;
    for (Object* child : GetObject().Children()) {
        if (!child->IsActiveInHierarchy()) continue;
        auto* rect = child->Get<RectTransform>();
        if (rect && !layout::IsIgnored(*rect)) children.push_back(rect);
    }
    return children;
}

RectTransform& LayoutGroup::Rect() const { return RectOf(GetObject()); }

void LayoutGroup::SetTotals(Axis axis, float min, float preferred, float flexible) {
    totals[static_cast<int>(axis)] = {min, preferred, flexible};
}

// The enumerators run row by row, three to a row, so their order must stay as it is. MiddleRight
// is 5: 5 % 3 = 2 gives 1.0 across, 5 / 3 = 1 gives 0.5 down.
float LayoutGroup::AlignmentOnAxis(Axis axis) const {
    const int index = static_cast<int>(childAlignment);
    return axis == Axis::Horizontal ? static_cast<float>(index % 3) * 0.5f : static_cast<float>(index / 3) * 0.5f;
}

// With size 200, padding 10 on both sides and 100 required, the surplus is 80, so centred children
// start at 10 + 40 = 50. If the children need more than there is, the surplus is negative and a
// centred block spills over both edges.
float LayoutGroup::StartOffset(Axis axis, float requiredSpace) const {
    const float size = AxisOf(Rect().Size(), axis);
    const float paddingSize = static_cast<float>(axis == Axis::Horizontal ? padding.Horizontal() : padding.Vertical());
    const float surplus = size - requiredSpace - paddingSize;
    const float start = static_cast<float>(axis == Axis::Horizontal ? padding.left : padding.top);
    return start + surplus * AlignmentOnAxis(axis);
}

void LayoutGroup::SetChildAlongAxis(RectTransform& child, Axis axis, float position, float size) {
    child.SetAnchors({0.0f, 1.0f}, {0.0f, 1.0f});
    Vec2 sizeDelta = child.SizeDelta();
    // The size goes in first because the position step reads it back to find the pivot. The other
    // axis keeps its size.
    AxisRef(sizeDelta, axis) = size;
    child.SetSizeDelta(sizeDelta);
    SetChildPositionAlongAxis(child, axis, position);
}

void LayoutGroup::SetChildPositionAlongAxis(RectTransform& child, Axis axis, float position) {
    child.SetAnchors({0.0f, 1.0f}, {0.0f, 1.0f});
    const Vec2 size = child.SizeDelta();
    Vec2 anchored = child.AnchoredPosition();
    if (axis == Axis::Horizontal) {
        anchored.x = position + size.x * child.Pivot().x;
    } else {
        // The y axis points up while positions count down from the top. At position 20, height 50
        // and pivot 0.5, the pivot lands at -20 - 25 = -45.
        anchored.y = -position - size.y * (1.0f - child.Pivot().y);
    }
    child.SetAnchoredPosition(anchored);
}

void LayoutGroup::AddLayoutInputs(LayoutHash& hash) const {
    hash.Add(padding.left).Add(padding.right).Add(padding.top).Add(padding.bottom).Add(childAlignment);
}

}  // namespace engine::ui
