#pragma once

#include "engine/core/Component.hpp"

namespace engine {
class BoxCollider;
class SpriteRenderer;
}  // namespace engine

namespace game {

/// Makes a covering sprite (a tree crown, a roof) translucent while this machine's local player
/// stands inside the box collider on its object. Other players never fade it.
class CoverFader final : public engine::Component {
public:
    float fadedAlpha = 0.4f;
    /// Alpha change per second.
    float fadeSpeed = 3.0f;
    engine::SpriteRenderer* spriteRenderer = nullptr;

    void Awake() override;
    void Update() override;

    [[nodiscard]] float TargetAlpha() const { return targetAlpha; }

private:
    float targetAlpha = 1.0f;
    engine::BoxCollider* fadeArea = nullptr;
};

}  // namespace game
