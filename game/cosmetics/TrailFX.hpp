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
class LobbyPlayer;

/// The worn trail: sparks or dust left behind a moving character (the shadow aura also while it
/// stands). Clients only; the particles are the shared combat particles.
class TrailFX final : public engine::Component {
public:
    static constexpr engine::Color32 Gold{242, 196, 90, 255};
    static constexpr engine::Color32 Pale{255, 244, 192, 255};
    static constexpr engine::Color32 Ember{255, 138, 42, 255};
    static constexpr engine::Color32 EmberHot{255, 224, 106, 255};
    static constexpr engine::Color32 Ice{143, 212, 255, 255};
    static constexpr engine::Color32 Snow{255, 255, 255, 255};
    static constexpr engine::Color32 Shadow{74, 44, 110, 255};
    static constexpr engine::Color32 ShadowLight{142, 90, 200, 255};
    /// A step longer than this in one frame is a teleport and leaves nothing.
    static constexpr float TeleportDistance = 2.0f;
    /// Distance to travel before the next particle of a moving trail.
    static constexpr float StepDistance = 0.12f;

    void Awake() override;
    void LateUpdate() override;

    [[nodiscard]] float Timer() const { return timer; }

private:
    void Emit(int trailIndex, engine::Vec2 position);
    void Spark(engine::Vec2 at, engine::Vec2 direction, engine::Color32 color);

    engine::Handle<LobbyPlayer> lobby;
    engine::Handle<Health> health;
    engine::Handle<engine::SpriteRenderer> anyRenderer;
    engine::Vec2 lastPos;
    float timer = 0.0f;
    float moved = 0.0f;
};

}  // namespace game
