/*
 * Blends a tenth of each new unscaled frame time into a running average and shows its reciprocal
 * as text.
 */
#include "game/ui/UIFps.hpp"

#include "engine/core/World.hpp"
#include "engine/math/Format.hpp"

namespace game {

void UIFps::Update() {
    deltaTime += (GetWorld().GetTime().unscaledDeltaTime - deltaTime) * Smoothing;
    engine::ui::Text* text = fpsText.Get();
    if (!text || deltaTime <= 0.0f) return;
    text->text = "FPS: " + engine::Format::Whole(1.0f / deltaTime);
}

}  // namespace game
