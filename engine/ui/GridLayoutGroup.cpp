/*
 * Places children in a grid of equal cells. The calculate methods report totals with padding, and
 * SetCells then places the children one axis at a time. ColumnCount serves the vertical totals and
 * both placement passes, so they break rows alike while the width stays the same. A flexible grid
 * reads the current rect width there, so the width must be set before the vertical totals are
 * calculated.
 */
#include "engine/ui/GridLayoutGroup.hpp"

#include "engine/ui/LayoutHash.hpp"

#include <algorithm>
#include <cmath>

namespace engine::ui {

void GridLayoutGroup::CalculateLayoutInputHorizontal() {
    const int childCount = static_cast<int>(Children().size());
    int minColumns = 1;
    // A flexible grid prefers a roughly square shape: 10 children give ceil(3.16) = 4 columns,
    // while its minimum stays one.
    int preferredColumns = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(childCount))));
    if (constraint == Constraint::FixedColumnCount) {
        minColumns = preferredColumns = std::max(1, constraintCount);
    } else if (constraint == Constraint::FixedRowCount) {
        const int rows = std::max(1, constraintCount);
        // Rounds up so that a partly filled column counts: 7 children in 3 rows need (7 + 2) / 3 =
        // 3.
        minColumns = preferredColumns = (childCount + rows - 1) / rows;
    }
    const auto width = [this](int columns) {
        return static_cast<float>(padding.Horizontal()) + (cellSize.x + spacing.x) * static_cast<float>(columns) -
               spacing.x;
    };
    SetTotals(Axis::Horizontal, width(minColumns), width(std::max(minColumns, preferredColumns)), -1.0f);
}

void GridLayoutGroup::CalculateLayoutInputVertical() {
    const int childCount = static_cast<int>(Children().size());
    const int columns = ColumnCount(static_cast<std::size_t>(childCount));
    const int rows = (childCount + columns - 1) / columns;
    const float height =
        static_cast<float>(padding.Vertical()) + (cellSize.y + spacing.y) * static_cast<float>(rows) - spacing.y;
    SetTotals(Axis::Vertical, height, height, -1.0f);
}

int GridLayoutGroup::ColumnCount(std::size_t childCount) const {
    const int count = std::max(1, static_cast<int>(childCount));
    if (constraint == Constraint::FixedColumnCount) return std::max(1, constraintCount);
    if (constraint == Constraint::FixedRowCount) {
        const int rows = std::max(1, constraintCount);
        return std::max(1, (count + rows - 1) / rows);
    }
    const float width = Rect().Size().x;
    // The added spacing makes up for the gap missing after the last column, and 0.001 keeps a
    // rounding error from losing a column that fits exactly: inner width 320, cells 100 and
    // spacing 10 give 330.001 / 110, so 3.
    const int fitting = static_cast<int>(
        std::floor((width - static_cast<float>(padding.Horizontal()) + spacing.x + 0.001f) / (cellSize.x + spacing.x)));
    return std::clamp(fitting, 1, count);
}

void GridLayoutGroup::SetCells(Axis axis) {
    const auto children = Children();
    if (children.empty()) return;
    const int columns = ColumnCount(children.size());
    const int rows = (static_cast<int>(children.size()) + columns - 1) / columns;
    const Vec2 required{(cellSize.x + spacing.x) * static_cast<float>(columns) - spacing.x,
                        (cellSize.y + spacing.y) * static_cast<float>(rows) - spacing.y};
    const float start = StartOffset(axis, AxisOf(required, axis));
    for (std::size_t i = 0; i < children.size(); ++i) {
        // With 3 columns, child 4 lands in column 4 % 3 = 1 and row 4 / 3 = 1.
        const int cell = axis == Axis::Horizontal ? static_cast<int>(i) % columns : static_cast<int>(i) / columns;
        const float step = AxisOf(cellSize, axis) + AxisOf(spacing, axis);
        SetChildAlongAxis(*children[i], axis, start + step * static_cast<float>(cell), AxisOf(cellSize, axis));
    }
}

void GridLayoutGroup::AddLayoutInputs(LayoutHash& hash) const {
    LayoutGroup::AddLayoutInputs(hash);
    hash.Add(cellSize).Add(spacing).Add(constraint).Add(constraintCount);
}

}  // namespace engine::ui
