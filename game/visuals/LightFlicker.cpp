/*
 * Start records the renderer's colour and the object's scale once, and each Update derives both
 * afresh from that record. The flicker therefore never accumulates, and later outside changes to
 * either are overwritten.
 */
#include "game/visuals/LightFlicker.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/math/MathUtil.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include <algorithm>

namespace game {

void LightFlicker::Awake() {
    engine::Object& object = GetObject();
    engine::SpriteRenderer* renderer = object.Get<engine::SpriteRenderer>();
    spriteRenderer = renderer ? renderer : &object.Add<engine::SpriteRenderer>();
}

void LightFlicker::Start() {
    if (const engine::SpriteRenderer* renderer = spriteRenderer.Get()) baseColor = renderer->color;
    baseScale = GetObject().LocalScale();
    seed = GetWorld().random.Value01Exclusive() * 100.0f;
}

void LightFlicker::Update() {
    engine::SpriteRenderer* renderer = spriteRenderer.Get();
    if (!renderer) return;
    const float t = static_cast<float>(GetWorld().GetTime().time);
    const float n = engine::math::PerlinNoise(seed, t * speed);
    const float alphaShare = std::clamp(alphaAmount, 0.0f, 1.0f);
    const float scaleShare = std::clamp(scaleAmount, 0.0f, 0.3f);
    // Noise only dims, while size swings both ways. With the default amounts, noise 1 gives 65% of
    // the base alpha and 1.03 times the base scale; noise 0 gives full alpha and 0.97.
    renderer->color = baseColor.WithAlpha(baseColor.a * (1.0f - n * alphaShare));
    GetObject().SetLocalScale(baseScale * ((n - 0.5f) * scaleShare + 1.0f));
}

}  // namespace game
