#pragma once

#include "engine/core/Handle.hpp"
#include "engine/math/Vector.hpp"

#include "net/core/NetworkBehaviour.hpp"
#include "net/core/SyncVar.hpp"

#include <array>
#include <string_view>

namespace engine {
class Object;
class SpriteRenderer;
class World;
}  // namespace engine

namespace game {

/// One drifting cloud shadow. The server rolls its direction, speed, lifetime and mirroring before
/// the spawn; every process then moves and fades it alike from its own start, shifted a little with
/// the camera as if it lay above the ground, and the server destroys it at its lifetime.
class CloudShadowLayer final : public net::NetworkBehaviour {
public:
    static constexpr float MaxAlpha = 0.2f;
    static constexpr std::array<std::string_view, 3> TemplateNames{"CloudShadow0", "CloudShadow1", "CloudShadow2"};
    static constexpr int SortingOrder = 31900;
    /// A process that has no main camera looks for one this often (once for all its clouds).
    static constexpr float CameraSearchSeconds = 0.5f;

    /// Registers the cloud templates, each with its own shadow picture (none headless).
    static void Register(engine::World& world);

    engine::Vec2 baseMoveDirection{1.0f, 0.2f};
    float minSpeed = 0.4f;
    float maxSpeed = 0.9f;
    float parallaxFactor = 0.15f;
    float minLifetime = 10.0f;
    float maxLifetime = 20.0f;
    float fadeInDuration = 2.0f;
    float fadeOutDuration = 2.0f;

    // Synchronised, in wire order.
    net::SyncVar<engine::Vec2> moveDirection{this, engine::Vec2{}};
    net::SyncVar<float> currentSpeed{this, 0.0f};
    net::SyncVar<float> lifetime{this, 0.0f};
    net::SyncVar<bool> flipX{this, false};

    /// The alpha `timer` seconds into a cloud's life: fading in, at 0.2, fading out.
    [[nodiscard]] static float AlphaAt(float timer, float lifetime, float fadeIn, float fadeOut);

    void OnStartServer() override;
    void Start() override;
    void Update() override;

    [[nodiscard]] float Timer() const { return timer; }
    [[nodiscard]] engine::Vec3 StartPos() const { return startPos; }

private:
    void FindCamera();

    engine::Handle<engine::Object> cam;
    engine::Handle<engine::SpriteRenderer> sr;
    engine::Vec3 startPos;
    float timer = 0.0f;
    bool isDestroying = false;
};

}  // namespace game
