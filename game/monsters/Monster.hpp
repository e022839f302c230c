#pragma once

#include "engine/core/Handle.hpp"
#include "engine/math/Vector.hpp"

#include "net/core/NetworkBehaviour.hpp"

#include "game/combat/IDamageable.hpp"

#include <cstdint>
#include <limits>
#include <vector>

namespace engine {
class World;
}

namespace game {

class Player;

/// The core every monster carries: the match it belongs to, what it is worth, its elite state,
/// its rise out of the ground or the sky, the push and stun that hits give it, and the alert
/// that it has noticed a player. The server owns it; clients only read the synchronised part.
class Monster final : public net::NetworkBehaviour, public IDamageable {
public:
    /// Marks a behaviour that sets the monster's maximum health itself when the server starts it.
    class ISetsOwnHealth {
    public:
        virtual ~ISetsOwnHealth() = default;
    };

    /// What a knockback tick gives the behaviour that runs it.
    struct KnockbackStep {
        bool busy = false;
        engine::Vec2 delta;
        bool stunned = false;
    };

    static constexpr float EliteScale = 2.0f;
    static constexpr float EliteHealth = 4.0f;
    static constexpr float EliteDamage = 1.6f;
    static constexpr float MonsterDamageScale = 1.3f;
    static constexpr float BloodMoonDamage = 1.4f;
    static constexpr float BloodMoonSpeed = 1.5f;
    static constexpr float RiseDuration = 1.3f;
    static constexpr float SkyRiseDuration = 0.9f;
    static constexpr float PushDuration = 0.12f;
    static constexpr float PushDecay = 30.0f;
    static constexpr float AlertInterval = 6.0f;
    static constexpr float NoLimit = std::numeric_limits<float>::infinity();

    Monster();

    // Synchronised, in wire order.
    net::SyncVar<std::int32_t> matchId{this, -1};
    net::SyncVar<bool> isElite{this, false, &Monster::OnEliteChanged};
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
    /// Server clock before which no new alert goes out.
    double nextAlertTime = 0.0;
    /// Client: the elite look was applied (once).
    bool eliteVisualApplied = false;

    void OnStartServer() override;
    void OnStartClient() override;
    void OnDestroy() override;

    [[nodiscard]] game::Health* Health() const override;
    [[nodiscard]] TeamIdentity* Team() const override;

    /// The server's time on the server, the client's estimate of it on a client.
    [[nodiscard]] double NetworkNow() const;
    /// Still coming out of the ground or the sky: frozen and unhurt.
    [[nodiscard]] bool IsRising() const;
    [[nodiscard]] bool IsBoss() const;
    /// Whether the monster's match has a blood moon; false outside a match and on clients.
    [[nodiscard]] bool BloodMoon() const;
    /// The factor on every hit of this monster.
    [[nodiscard]] float DamageMultiplier() const;
    /// A base damage times the factor, in single precision, halves to even.
    [[nodiscard]] int ScaledDamage(int baseDamage) const;
    /// Server: the health factor of a boss by the size and mode of its match; 1 for others.
    [[nodiscard]] float BossHealthFactor() const;

    /// Server: frozen and unhurt from `delay` seconds on, for 0.9 s from the sky or 1.3 s from the ground.
    void StartRising(bool fromSky, float delay);
    /// Server: four times the experience and the health, twice the size; once.
    void MakeElite();
    void ApplyEliteScale();
    /// Client, once: the elite size and the registry of elites; what hangs over it keeps its size.
    void ApplyEliteVisual();

    /// Server: replaces the push for a short while and lengthens the stun to `stun` if shorter.
    void Knockback(engine::Vec2 velocity, float stun);
    /// Server, once per physics step: runs down the push and the stun.
    KnockbackStep TickKnockback(float dt);

    /// Server: tells the clients that the monster noticed a player, at most every 6 s.
    void Alert();
    void RpcAlert();

    /// Server, at death: the bonus chests of an elite and of the guardian, with its announcement,
    /// then the crafting materials.
    void HandleDiedServer();

    /// Client: the elite monsters and guardians of that World (the minimap reads them).
    [[nodiscard]] static std::vector<engine::Handle<Monster>>& ClientElites(engine::World& world);

    /// The nearest player a monster at `from` of match `monsterMatchId` may hunt, strictly closer
    /// than `limit`; on a tie the earlier player in the list. None when no player qualifies.
    [[nodiscard]] static Player* NearestTarget(const engine::World& world, engine::Vec2 from, int monsterMatchId,
                                               float limit);
    /// Whether a monster of match `monsterMatchId` may hunt that player at all.
    [[nodiscard]] static bool IsValidTarget(const engine::World& world, const Player& player, int monsterMatchId);

private:
    void OnEliteChanged(bool oldValue, bool newValue);
    void ListAsClientElite();
    void LeaveBonusChests();
    [[nodiscard]] bool SetsOwnHealth() const;
};

}  // namespace game
