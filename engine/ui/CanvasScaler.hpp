#pragma once

#include "engine/core/Component.hpp"
#include "engine/math/Vector.hpp"

namespace engine::ui {

enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };

/// Sets its canvas's scale factor from the screen size: with ScaleWithScreenSize, the factor
/// between the screen and the reference resolution, width and height blended in log space by
/// matchWidthOrHeight (0 = width, 1 = height).
class CanvasScaler : public Component {
public:
    ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
    Vec2 referenceResolution{640.0f, 360.0f};
    float matchWidthOrHeight = 0.0f;
    float referencePixelsPerUnit = 32.0f;
    /// The factor of ConstantPixelSize.
    float scaleFactor = 1.0f;

    [[nodiscard]] float ScaleFactorFor(Vec2 screenSize) const;
};

}  // namespace engine::ui
