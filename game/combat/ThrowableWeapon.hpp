#pragma once

#include "engine/core/Handle.hpp"
#include "engine/core/Task.hpp"
#include "engine/math/Vector.hpp"
#include "engine/physics/LayerMask.hpp"

#include "net/core/NetworkBehaviour.hpp"
#include "net/core/NetworkIdentity.hpp"

#include "game/player/PlayerStats.hpp"

#include <memory>

namespace engine {
class Collider;
}

namespace net {
class NetworkConnection;
}

namespace game {

class WeaponItemSO;

/// A projectile: a player's shot, a ranged monster's throw or a turret's bolt. Every side moves it
/// in a straight line each frame; the server alone takes its first counted contact, deals the
/// damage and destroys it, or destroys it when its lifetime ends.
class ThrowableWeapon final : public net::NetworkBehaviour {
public:
    static constexpr float MinDirectionLength = 0.00001f;

    ThrowableWeapon();

    // Synchronised, in wire order.
    net::SyncVar<engine::Vec2> direction{this, engine::Vec2{}};
    net::SyncVar<float> speed{this, 0.0f};

    // Set on the template
    /// The layers the projectile reacts to.
    engine::LayerMask hittable;
    PlayerStats::DamageScaling damageScaling = PlayerStats::DamageScaling::Physical;

    void Awake() override;
    void OnStartServer() override;
    void Update() override;
    void OnTriggerEnter(engine::Collider& other) override;

    // Server, before the spawn
    void Init(int damage, net::NetworkIdentity* owner, float speed, float lifetime, bool useOwnerStats);
    void SetSourceWeapon(std::shared_ptr<const WeaponItemSO> weapon);
    /// Points the flight along (dir.x, dir.y) and turns the sprite, drawn pointing up, that way.
    void ThrowInDirection(engine::Vec3 dir);

    /// The owner's client: whether the hit was critical.
    void TargetOnHit(net::NetworkConnection* target, bool isCrit);

    /// The match number of a shooter or a target: its lobby record's, -1 for anything else.
    [[nodiscard]] static int MatchNumberOf(const net::NetworkIdentity* identity);

    [[nodiscard]] int Damage() const { return damage; }
    [[nodiscard]] float Lifetime() const { return lifetime; }
    [[nodiscard]] net::NetworkIdentity* Owner() const { return owner.Get(); }
    [[nodiscard]] const WeaponItemSO* SourceWeapon() const { return sourceWeapon.get(); }
    [[nodiscard]] bool HasHit() const { return hasHit; }

private:
    engine::Task LifetimeRoutine();
    void Hit(engine::Collider& other);
    /// The damage of this hit and whether it is critical, from the owner's stats where asked.
    [[nodiscard]] int RollDamage(bool& isCrit) const;
    void DestroySelf();

    int damage = 0;
    float lifetime = 10.0f;
    engine::Handle<net::NetworkIdentity> owner;
    std::shared_ptr<const WeaponItemSO> sourceWeapon;
    bool useOwnerStats = true;
    bool hasHit = false;
};

}  // namespace game
