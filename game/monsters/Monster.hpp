#pragma once

#include "engine/math/Vector.hpp"

#include "net/core/NetworkBehaviour.hpp"

#include "game/combat/IDamageable.hpp"

#include <cstdint>

namespace game {

/// The core every monster carries: the match it belongs to, what it is worth, its elite state,
/// its rise out of the ground or the sky, and the push and stun that hits give it. The server
/// owns it; clients only read the synchronised part.
class Monster final : public net::NetworkBehaviour, public IDamageable {
public:
    static constexpr float PushDuration = 0.12f;

    // Synchronised, in wire order.
    net::SyncVar<std::int32_t> matchId{this, -1};
    net::SyncVar<bool> isElite{this, false};
    /// Network time at which the rise ends.
    net::SyncVar<double> riseUntil{this, 0.0};
    /// Network time at which the rise begins.
    net::SyncVar<double> riseStart{this, 0.0};
    net::SyncVar<bool> riseFromSky{this, false};

    /// What the killer gains.
    std::int32_t experience = 25;
    // Server: the current push (units per second), its time left and the stun left.
    engine::Vec2 knockVelocity;
    float pushTimer = 0.0f;
    float stunTimer = 0.0f;

    [[nodiscard]] game::Health* Health() const override;
    [[nodiscard]] TeamIdentity* Team() const override;

    /// Still coming out of the ground or the sky: frozen and unhurt.
    [[nodiscard]] bool IsRising() const;
    [[nodiscard]] bool IsBoss() const;
    /// Whether the monster's match has a blood moon; false outside a match and on clients.
    [[nodiscard]] bool BloodMoon() const;

    /// Server: replaces the push for a short while and lengthens the stun to `stun` if shorter.
    void Knockback(engine::Vec2 velocity, float stun);

private:
    [[nodiscard]] double NetworkNow() const;
};

}  // namespace game
