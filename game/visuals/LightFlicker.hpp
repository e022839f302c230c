#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/math/Color.hpp"
#include "engine/math/Vector.hpp"

namespace engine {
class SpriteRenderer;
}

namespace game {

/// Makes a light sprite (a glow, a torch halo) flicker in brightness and size by smooth noise.
/// Purely local; the object gets a sprite renderer when it has none.
class LightFlicker final : public engine::Component {
public:
    float speed = 4.0f;
    /// 0..1: the share of the base alpha the noise can take away.
    float alphaAmount = 0.35f;
    /// 0..0.3: the size swing around the base scale.
    float scaleAmount = 0.06f;

    void Awake() override;
    /// Takes the renderer's colour and the object's scale as the base, and a seed of its own.
    void Start() override;
    void Update() override;

    [[nodiscard]] engine::Color BaseColor() const { return baseColor; }
    [[nodiscard]] engine::Vec3 BaseScale() const { return baseScale; }
    [[nodiscard]] float Seed() const { return seed; }

private:
    engine::Handle<engine::SpriteRenderer> spriteRenderer;
    engine::Color baseColor;
    engine::Vec3 baseScale{1.0f, 1.0f, 1.0f};
    float seed = 0.0f;
};

}  // namespace game
