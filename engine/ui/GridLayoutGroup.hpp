#pragma once

#include "engine/ui/LayoutGroup.hpp"

namespace engine::ui {

/// Children in cells of one size, filled row by row from the upper left.
class GridLayoutGroup : public LayoutGroup {
public:
    enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };

    Vec2 cellSize{100.0f, 100.0f};
    Vec2 spacing;
    Constraint constraint = Constraint::Flexible;
    int constraintCount = 2;

    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override { SetCells(Axis::Horizontal); }
    void SetLayoutVertical() override { SetCells(Axis::Vertical); }
    void AddLayoutInputs(LayoutHash& hash) const override;

private:
    [[nodiscard]] int ColumnCount(std::size_t childCount) const;
    void SetCells(Axis axis);
};

}  // namespace engine::ui
