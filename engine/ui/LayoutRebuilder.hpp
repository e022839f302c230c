#pragma once

#include "engine/ui/RectTransform.hpp"

namespace engine::ui {

/// Runs the layout of a subtree now: sizes up, then controllers down, horizontally then
/// vertically, and leaves every rect's local position current.
class LayoutRebuilder {
public:
    static void ForceRebuildLayoutImmediate(RectTransform& root);
};

/// The sizes a layout group reads for one rect.
namespace layout {

[[nodiscard]] float MinSize(const RectTransform& rect, Axis axis);
[[nodiscard]] float PreferredSize(const RectTransform& rect, Axis axis);
[[nodiscard]] float FlexibleSize(const RectTransform& rect, Axis axis);
[[nodiscard]] bool IsIgnored(const RectTransform& rect);

}  // namespace layout

}  // namespace engine::ui
