#pragma once

#include "engine/core/Component.hpp"
#include "engine/ui/LayoutInterfaces.hpp"
#include "engine/ui/RectTransform.hpp"

#include <vector>

namespace engine::ui {

/// Inner margins in canvas units.
struct Padding {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;

    [[nodiscard]] int Horizontal() const { return left + right; }
    [[nodiscard]] int Vertical() const { return top + bottom; }
};

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

/// Common part of the layout groups: padding, alignment of the children's block, the active
/// children it arranges (those not ignoring layout), and the sizes it reports for its object.
class LayoutGroup : public Component, public ILayoutElement, public ILayoutController {
public:
    Padding padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;

    [[nodiscard]] float MinWidth() const override { return totals[0].min; }
    [[nodiscard]] float PreferredWidth() const override { return totals[0].preferred; }
    [[nodiscard]] float FlexibleWidth() const override { return totals[0].flexible; }
    [[nodiscard]] float MinHeight() const override { return totals[1].min; }
    [[nodiscard]] float PreferredHeight() const override { return totals[1].preferred; }
    [[nodiscard]] float FlexibleHeight() const override { return totals[1].flexible; }
    /// Padding and alignment; each group adds its own settings after these.
    void AddLayoutInputs(LayoutHash& hash) const override;

protected:
    struct Totals {
        float min = 0.0f;
        float preferred = 0.0f;
        float flexible = 0.0f;
    };

    [[nodiscard]] std::vector<RectTransform*> Children() const;
    [[nodiscard]] RectTransform& Rect() const;
    void SetTotals(Axis axis, float min, float preferred, float flexible);
    /// 0, 0.5 or 1 along the axis; vertical alignment counts from the top.
    [[nodiscard]] float AlignmentOnAxis(Axis axis) const;
    /// Where a block of `requiredSpace` starts along the axis, from the left or top edge.
    [[nodiscard]] float StartOffset(Axis axis, float requiredSpace) const;
    /// Puts the child at `position` from the left or top edge (anchors at the top-left corner).
    static void SetChildAlongAxis(RectTransform& child, Axis axis, float position, float size);
    static void SetChildPositionAlongAxis(RectTransform& child, Axis axis, float position);

private:
    Totals totals[2];
};

}  // namespace engine::ui
