/*
 * Lays children out one after another along a main axis and fits each one separately on the cross
 * axis. CalculateAlong adds up child sizes on the main axis and takes the largest on the cross
 * axis. On the main axis SetAlong reads those totals back to share out the real size, so an axis
 * must be calculated before it is set. Both passes get child sizes from SizesOf, which keeps the
 * totals and the shares in step.
 */
#include "engine/ui/HorizontalOrVerticalLayoutGroup.hpp"

#include "engine/math/MathUtil.hpp"
#include "engine/ui/LayoutHash.hpp"
#include "engine/ui/LayoutRebuilder.hpp"

#include <algorithm>

namespace engine::ui {

// A child whose size is not controlled reports its current size as both minimum and preferred, so
// its slot is never squeezed. Force expand gives a weight of at least 1, which for such a child
// widens the slot and not the child.
HorizontalOrVerticalLayoutGroup::ChildSizes HorizontalOrVerticalLayoutGroup::SizesOf(const RectTransform& child,
                                                                                     Axis axis) const {
    const bool isControlling = axis == Axis::Horizontal ? childControlWidth : childControlHeight;
    const bool isExpanding = axis == Axis::Horizontal ? childForceExpandWidth : childForceExpandHeight;
    ChildSizes sizes{};
    if (isControlling) {
        sizes = {layout::MinSize(child, axis), layout::PreferredSize(child, axis), layout::FlexibleSize(child, axis)};
    } else {
        const float size = AxisOf(child.Size(), axis);
        sizes = {size, size, 0.0f};
    }
    if (isExpanding) sizes.flexible = std::max(sizes.flexible, 1.0f);
    return sizes;
}

void HorizontalOrVerticalLayoutGroup::CalculateAlong(Axis axis) {
    const float paddingSize = static_cast<float>(axis == Axis::Horizontal ? padding.Horizontal() : padding.Vertical());
    const bool isMain = IsMainAxis(axis);
    float totalMin = paddingSize;
    float totalPreferred = paddingSize;
    float totalFlexible = 0.0f;
    const auto children = Children();
    for (std::size_t i = 0; i < children.size(); ++i) {
        const ChildSizes sizes = SizesOf(*children[i], axis);
        if (isMain) {
            // The gap goes before every child but the first, so n children have n - 1 gaps.
            const float gap = i > 0 ? spacing : 0.0f;
            totalMin += sizes.min + gap;
            totalPreferred += sizes.preferred + gap;
            totalFlexible += sizes.flexible;
        } else {
            // The largest child decides the cross size. Padding is added to each candidate because
            // the running maximum already contains it.
            totalMin = std::max(totalMin, sizes.min + paddingSize);
            totalPreferred = std::max(totalPreferred, sizes.preferred + paddingSize);
            totalFlexible = std::max(totalFlexible, sizes.flexible);
        }
    }
    // Preferred is kept from falling below the minimum, since SetAlong interpolates from one to
    // the other.
    SetTotals(axis, totalMin, std::max(totalMin, totalPreferred), totalFlexible);
}

void HorizontalOrVerticalLayoutGroup::SetAlong(Axis axis) {
    const float size = AxisOf(Rect().Size(), axis);
    const bool isControlling = axis == Axis::Horizontal ? childControlWidth : childControlHeight;
    const float alignment = AlignmentOnAxis(axis);
    const auto children = Children();
    if (!IsMainAxis(axis)) {
        const float paddingSize =
            static_cast<float>(axis == Axis::Horizontal ? padding.Horizontal() : padding.Vertical());
        const float innerSize = size - paddingSize;
        for (RectTransform* child : children) {
            const ChildSizes sizes = SizesOf(*child, axis);
            // A flexible child may fill the inner size, another stops at its preferred size: inner
            // 200, minimum 50 and preferred 80 give 200 or 80.
            const float required =
                math::Clamp(innerSize, sizes.min, sizes.flexible > 0.0f ? innerSize : sizes.preferred);
            const float start = StartOffset(axis, required);
            if (isControlling) {
                SetChildAlongAxis(*child, axis, start, required);
            } else {
                // The child keeps its size and only moves within its slot: slot 100, child 60 and
                // alignment 0.5 shift it by 20.
                const float inCell = (required - AxisOf(child->Size(), axis)) * alignment;
                SetChildPositionAlongAxis(*child, axis, start + inCell);
            }
        }
        return;
    }
    const float totalMin = axis == Axis::Horizontal ? MinWidth() : MinHeight();
    const float totalPreferred = axis == Axis::Horizontal ? PreferredWidth() : PreferredHeight();
    const float totalFlexible = axis == Axis::Horizontal ? FlexibleWidth() : FlexibleHeight();
    float position = static_cast<float>(axis == Axis::Horizontal ? padding.left : padding.top);
    // With no flexible child nobody takes the leftover space, so the whole block is aligned in it.
    // StartOffset is given the content size without padding.
    if (totalFlexible == 0.0f && totalPreferred < size) {
        position = StartOffset(
            axis,
            totalPreferred - static_cast<float>(axis == Axis::Horizontal ? padding.Horizontal() : padding.Vertical()));
    }
    float minMaxLerp = 0.0f;
    float flexibleMultiplier = 0.0f;
    // Below the preferred total all children shrink by the same fraction: minimum 100, preferred
    // 200 and size 150 give 0.5, halfway between the two. Equal totals are skipped because they
    // would divide by zero.
    if (totalMin != totalPreferred) minMaxLerp = math::Clamp01((size - totalMin) / (totalPreferred - totalMin));
    // Space beyond the preferred total is split by weight: size 300, preferred 200 and total
    // weight 4 give 25 units per point of weight.
    if (size > totalPreferred && totalFlexible > 0.0f) flexibleMultiplier = (size - totalPreferred) / totalFlexible;
    for (RectTransform* child : children) {
        const ChildSizes sizes = SizesOf(*child, axis);
        const float childSize =
            math::Lerp(sizes.min, sizes.preferred, minMaxLerp) + sizes.flexible * flexibleMultiplier;
        if (isControlling) {
            SetChildAlongAxis(*child, axis, position, childSize);
        } else {
            const float inCell = (childSize - AxisOf(child->Size(), axis)) * alignment;
            SetChildPositionAlongAxis(*child, axis, position + inCell);
        }
        // Advances by the slot and not by the child's own size, so an uncontrolled child does not
        // shift the ones after it.
        position += childSize + spacing;
    }
}

void HorizontalOrVerticalLayoutGroup::AddLayoutInputs(LayoutHash& hash) const {
    LayoutGroup::AddLayoutInputs(hash);
    hash.Add(spacing).Add(childControlWidth).Add(childControlHeight).Add(childForceExpandWidth);
    hash.Add(childForceExpandHeight);
}

}  // namespace engine::ui
