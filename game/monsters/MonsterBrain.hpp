#pragma once

#include "engine/core/Handle.hpp"
#include "engine/math/Vector.hpp"

#include "net/core/NetworkBehaviour.hpp"

#include "game/monsters/MonsterSteering.hpp"

namespace game {

class Health;
class Monster;
class Player;

/// What every monster behaviour shares on the server: the core and hit points of its own object,
/// the tests that stop it (dead, rising), its speed factor, its steering and the way it hurts.
class MonsterBrain : public net::NetworkBehaviour {
public:
    void Awake() override;
    void OnDestroy() override;

    [[nodiscard]] MonsterSteering& Steering() { return steering; }
    /// Follows a new target; its death (on the server) reaches OnTargetDied.
    void SetTarget(Player* newTarget);
    [[nodiscard]] Player* Target() const { return targetPlayer.Get(); }

protected:
    [[nodiscard]] bool IsDead() const;
    [[nodiscard]] bool IsRising() const;
    /// The speed factor of its hit points (slow, haste, blood moon); 1 without.
    [[nodiscard]] float SpeedMul() const;
    /// The core's match; -1 without a core.
    [[nodiscard]] int MatchId() const;
    [[nodiscard]] engine::Vec2 Position() const;
    /// Stands the body still.
    void Freeze();
    /// Moves by `delta` whatever is in the way; nothing for a step shorter than about 3e-4.
    void MoveFreely(engine::Vec2 delta);
    void PlaceAt(engine::Vec2 position);
    /// A base damage times the core's factor, halves to even; unchanged without a core.
    [[nodiscard]] int ScaledDamage(int baseDamage) const;
    /// Hurts `target` by that already scaled damage, with this monster as attacker, not critical,
    /// defence applied; what was dealt.
    int Hurt(Health& target, int damage);
    /// Tells the core that a player was noticed.
    void Alert();
    /// The followed target died (server).
    virtual void OnTargetDied() {}
    void UnsubscribeTarget();

    Monster* monster = nullptr;
    Health* ownHealth = nullptr;
    MonsterSteering steering;
    engine::Handle<Player> targetPlayer;
};

}  // namespace game
