#pragma once

#include "engine/ui/LayoutGroup.hpp"

namespace engine::ui {

/// Children in one row or column: each takes its preferred size (squeezed towards its minimum
/// when space is short), leftover space goes to the flexible ones, and the cross axis fits the
/// inner height or width as the flags say.
class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    float spacing = 0.0f;
    bool childControlWidth = true;
    bool childControlHeight = true;
    bool childForceExpandWidth = true;
    bool childForceExpandHeight = true;

    void CalculateLayoutInputHorizontal() override { CalculateAlong(Axis::Horizontal); }
    void CalculateLayoutInputVertical() override { CalculateAlong(Axis::Vertical); }
    void SetLayoutHorizontal() override { SetAlong(Axis::Horizontal); }
    void SetLayoutVertical() override { SetAlong(Axis::Vertical); }
    void AddLayoutInputs(LayoutHash& hash) const override;

protected:
    explicit HorizontalOrVerticalLayoutGroup(bool isVertical) : isVertical(isVertical) {}

private:
    struct ChildSizes {
        float min;
        float preferred;
        float flexible;
    };
    [[nodiscard]] ChildSizes SizesOf(const RectTransform& child, Axis axis) const;
    [[nodiscard]] bool IsMainAxis(Axis axis) const { return (axis == Axis::Vertical) == isVertical; }
    void CalculateAlong(Axis axis);
    void SetAlong(Axis axis);

    bool isVertical;
};

}  // namespace engine::ui
