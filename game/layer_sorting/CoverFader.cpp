/*
 * Each update moves the sprite's alpha at a constant rate towards a target, chosen by whether the
 * local player's position lies within the bounds of the collider found in Awake.
 */
#include "game/layer_sorting/CoverFader.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include "game/player/Player.hpp"

#include <cmath>

namespace game {

void CoverFader::Awake() { fadeArea = GetObject().Get<engine::BoxCollider>(); }

void CoverFader::Update() {
    const Player* local = Player::LocalPlayer(GetWorld());
    if (local == nullptr || fadeArea == nullptr || spriteRenderer == nullptr) return;
    const engine::Vec2 feet = local->GetObject().Position().XY();
    targetAlpha = fadeArea->Bounds().Contains(feet) ? fadedAlpha : 1.0f;
    float& alpha = spriteRenderer->color.a;
    const float step = fadeSpeed * GetWorld().GetTime().deltaTime;
    const float difference = targetAlpha - alpha;
    // Landing exactly on the target within one step stops alpha from swinging around it: at speed
    // 3 and a 0.02 s frame the step is 0.06, so 0.43 goes straight to 0.4.
    alpha = std::abs(difference) <= step ? targetAlpha : alpha + (difference > 0.0f ? step : -step);
}

}  // namespace game
