/*
 * Resizes the fitter's own rect, one axis per layout call, to the size measured for that axis. An
 * Unconstrained axis is left alone, as is an object without a RectTransform.
 */
#include "engine/ui/ContentSizeFitter.hpp"

#include "engine/core/Object.hpp"
#include "engine/ui/LayoutHash.hpp"
#include "engine/ui/LayoutRebuilder.hpp"

namespace engine::ui {
namespace {

void Fit(const Component& fitter, Axis axis, ContentSizeFitter::FitMode mode) {
    if (mode == ContentSizeFitter::FitMode::Unconstrained) return;
    auto* rect = fitter.GetObject().Get<RectTransform>();
    if (!rect) return;
    const float size =
        mode == ContentSizeFitter::FitMode::MinSize ? layout::MinSize(*rect, axis) : layout::PreferredSize(*rect, axis);
    rect->SetSizeWithCurrentAnchors(axis, size);
}

}  // namespace

void ContentSizeFitter::SetLayoutHorizontal() { Fit(*this, Axis::Horizontal, horizontalFit); }

void ContentSizeFitter::SetLayoutVertical() { Fit(*this, Axis::Vertical, verticalFit); }

// Both modes are hashed, so a mode added to this class that affects the size belongs here too.
void ContentSizeFitter::AddLayoutInputs(LayoutHash& hash) const { hash.Add(horizontalFit).Add(verticalFit); }

}  // namespace engine::ui
