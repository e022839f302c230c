#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/math/Color.hpp"
#include "engine/math/Vector.hpp"

namespace engine {
class SpriteRenderer;
}

namespace game {

class Health;
class PlayerStats;

/// The Bone Shield while it can block: a bone circling the player on a flat ellipse, behind the
/// body on the far half and in front of it on the near half, greeted by a few sparks each time it
/// comes back. Clients only.
class BoneWardFX final : public engine::Component {
public:
    static constexpr const char* ObjectName = "BoneWard";
    static constexpr float RadiansPerSecond = 3.2f;
    static constexpr engine::Vec2 Radii{0.5f, 0.18f};
    static constexpr float Height = 0.72f;
    static constexpr int ReturnSparks = 4;
    static constexpr engine::Vec2 SparksAbove{0.0f, 0.9f};
    static constexpr engine::Color SparkColor{236 / 255.0f, 227 / 255.0f, 207 / 255.0f, 1.0f};
    static constexpr int BehindOrder = -5;
    static constexpr int InFrontOrder = 5;

    /// Where the bone sits at that angle around the body, on the pixel grid.
    [[nodiscard]] static engine::Vec3 OrbitPosition(engine::Vec3 body, float angle);

    void Awake() override;
    void LateUpdate() override;

    [[nodiscard]] engine::SpriteRenderer* Bone() const { return bone.Get(); }
    [[nodiscard]] float Angle() const { return angle; }

private:
    [[nodiscard]] bool IsReady() const;
    [[nodiscard]] bool MakeBone();
    void Orbit();

    engine::Handle<PlayerStats> stats;
    engine::Handle<Health> health;
    engine::Handle<engine::SpriteRenderer> bone;
    bool wasReady = false;
    float angle = 0.0f;
};

}  // namespace game
