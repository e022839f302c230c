/*
 * Works out a canvas's scale factor, falling back to 1 where a size or the fixed factor isn't
 * positive.
 */
#include "engine/ui/CanvasScaler.hpp"

#include "engine/math/MathUtil.hpp"

#include <cmath>

namespace engine::ui {

float CanvasScaler::ScaleFactorFor(Vec2 screenSize) const {
    if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor > 0.0f ? scaleFactor : 1.0f;
    if (screenSize.x <= 0.0f || screenSize.y <= 0.0f || referenceResolution.x <= 0.0f ||
        referenceResolution.y <= 0.0f) {
        return 1.0f;
    }
    // Logs let opposite ratios cancel: double width and half height at match 0.5 blend 1 and -1 to
    // 0, a factor of 1.
    const float logWidth = std::log2(screenSize.x / referenceResolution.x);
    const float logHeight = std::log2(screenSize.y / referenceResolution.y);
    const float logWeighted = math::Lerp(logWidth, logHeight, matchWidthOrHeight);
    return std::pow(2.0f, logWeighted);
}

}  // namespace engine::ui
