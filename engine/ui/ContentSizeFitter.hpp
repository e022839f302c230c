#pragma once

#include "engine/core/Component.hpp"
#include "engine/ui/LayoutInterfaces.hpp"

namespace engine::ui {

/// Sizes its own rect to the minimum or preferred size its layout elements report.
class ContentSizeFitter : public Component, public ILayoutSelfController {
public:
    enum class FitMode { Unconstrained, MinSize, PreferredSize };

    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;

    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;
    void AddLayoutInputs(LayoutHash& hash) const override;
};

}  // namespace engine::ui
