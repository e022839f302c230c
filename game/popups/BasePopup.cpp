/*
 * Moves a popup upward each frame, fades its text by age, and destroys the object once its
 * lifetime is over.
 */
#include "game/popups/BasePopup.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/ui/Text.hpp"

#include <algorithm>

namespace game {

float BasePopup::AlphaAt(float elapsed, float lifetime) {
    // Half way, 0.35 of 0.7 seconds, gives opacity 0.5. A lifetime of zero or less counts as
    // finished, which avoids the division.
    const float progress = lifetime > 0.0f ? elapsed / lifetime : 1.0f;
    return 1.0f - std::clamp(progress, 0.0f, 1.0f);
}

void BasePopup::Start() {
    if (const engine::ui::Text* label = text.Get()) initialColor = label->color;
}

void BasePopup::Update() {
    const float deltaTime = GetWorld().GetTime().deltaTime;
    GetObject().SetPosition(GetObject().Position() + engine::Vec3{0.0f, floatSpeed * deltaTime, 0.0f});
    timer += deltaTime;
    if (engine::ui::Text* label = text.Get()) {
        label->color = {initialColor.r, initialColor.g, initialColor.b, AlphaAt(timer, lifetime)};
    }
    if (timer >= lifetime) GetWorld().Destroy(GetObject());
}

}  // namespace game
