#pragma once

#include "engine/core/Component.hpp"
#include "engine/math/Vector.hpp"
#include "engine/render/Sprite.hpp"

namespace engine {
class World;
}

namespace game {

/// The client's blast of an explosion or impact: a ring on the ground that widens to its radius
/// and fades, without sound. Nothing on a headless process.
class BombFx final : public engine::Component {
public:
    static constexpr const char* ObjectName = "Blast";
    static constexpr float Seconds = 0.3f;
    static constexpr int RingPixels = 32;
    static constexpr int Order = 45;

    /// A ring blast of that radius at the position.
    static void Blast(engine::World& world, engine::Vec2 position, float radius);
    /// A soft white ring of 32 pixels' radius, built once per World.
    [[nodiscard]] static engine::SpritePtr RingSprite(engine::World& world);

    void Update() override;

    [[nodiscard]] float Radius() const { return radius; }

private:
    float radius = 1.0f;
    float age = 0.0f;
};

}  // namespace game
