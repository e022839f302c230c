#pragma once

#include "engine/core/Handle.hpp"

#include "net/core/NetworkBehaviour.hpp"

#include <vector>

namespace engine {
class Collider;
}

namespace net {
class NetworkConnection;
}

namespace game {

class LobbyPlayer;
class Player;

/// The blade of a melee swing, on the weapon child of a player. While the swing arms it, the
/// server deals the wielder's damage once to every collider inside its trigger; the damage comes
/// from the wielder's stats at the moment of the hit.
class WeaponHitbox final : public net::NetworkBehaviour {
public:
    /// Farthest a target may stand from the wielder and still be hurt.
    static constexpr float Reach = 2.0f;

    WeaponHitbox();

    void Awake() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerStay(engine::Collider& other) override;

    /// Arms the blade for a new swing: what the last swing touched may be hit again.
    void EnableHit();
    void DisableHit();
    [[nodiscard]] bool CanHit() const { return canHit; }

    /// The wielder's own client: whether the swing's roll was critical (for the recoil).
    void TargetOnHit(net::NetworkConnection* target, bool isCrit);

    /// What thorns armour sends back for a dealt amount: halves to even, at least 1.
    [[nodiscard]] static int ThornsReflection(float thorns, int dealt);

    engine::Handle<Player> player;
    engine::Handle<LobbyPlayer> lobbyPlayer;

private:
    void Contact(engine::Collider& other);
    void DealDamage(engine::Collider& other);
    void ReflectThorns(engine::Object& target, int dealt);
    [[nodiscard]] bool HasHit(const engine::Collider& other) const;

    bool canHit = false;
    /// Colliders, not objects: a body with two colliders inside the blade is hit twice.
    std::vector<engine::Handle<engine::Collider>> alreadyHit;
};

}  // namespace game
