#pragma once

#include "engine/core/Event.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Task.hpp"
#include "engine/math/Color.hpp"
#include "engine/math/Vector.hpp"

#include "net/core/NetworkBehaviour.hpp"
#include "net/core/NetworkIdentity.hpp"

#include "game/model/IModifierTarget.hpp"
#include "game/model/ItemTypes.hpp"
#include "game/pets/PetCompanion.hpp"
#include "game/popups/DamagePopup.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Animator;
class Object;
class SpriteRenderer;
class World;
}  // namespace engine

namespace game {

struct BombBlast;
class Monster;
class WeaponItemSO;

/// The hit points of a player or monster. All damage runs through it on the server, in one fixed
/// order (hit roll, defence, player-versus-player factor, death, knockback); it also keeps the
/// short-lived states: weapon effects, timed buffs and their status flags. Clients get the
/// synchronised values and the feedback calls.
class Health final : public net::NetworkBehaviour, public IModifierTarget {
public:
    static constexpr float PvpDamageScale = 0.55f;
    static constexpr float MinHitChance = 30.0f;
    static constexpr float MaxHitChance = 95.0f;
    static constexpr float KnockbackStrength = 3.5f;
    static constexpr float CritKnockbackStrength = 5.5f;
    static constexpr float FrostSpeedFactor = 0.55f;

    // Feedback colours on clients.
    static constexpr engine::Color DamageColor{244 / 255.0f, 240 / 255.0f, 232 / 255.0f, 1.0f};
    static constexpr engine::Color HurtColor{1.0f, 90 / 255.0f, 74 / 255.0f, 1.0f};
    static constexpr engine::Color CritColor{1.0f, 210 / 255.0f, 58 / 255.0f, 1.0f};
    static constexpr engine::Color HealColor{95 / 255.0f, 216 / 255.0f, 106 / 255.0f, 1.0f};
    static constexpr engine::Color MissColor{154 / 255.0f, 160 / 255.0f, 170 / 255.0f, 1.0f};
    static constexpr engine::Color DeathDustColor{0.92f, 0.88f, 0.80f, 0.9f};
    static constexpr float CritHitStop = 0.09f;
    static constexpr float CritRecoilFactor = 1.7f;
    /// One status spark per set flag this often.
    static constexpr float StatusFxInterval = 0.18f;
    static constexpr int WardSparkCount = 8;
    static constexpr engine::Color WardSparkColor{236 / 255.0f, 227 / 255.0f, 207 / 255.0f, 1.0f};

    /// Flags of `statusFlags`.
    enum class Status : std::uint8_t { None = 0, Poison = 1, Frost = 2, Burn = 4, Haste = 8, Guard = 16, Might = 32 };

    Health();

    // Synchronised, in wire order.
    net::SyncVar<float> maxHealth{this, 100.0f};
    net::SyncVar<float> currentHealth{this, 0.0f, &Health::OnHealthSync};
    net::SyncVar<bool> IsDead{this, false};
    net::SyncVar<std::uint8_t> statusFlags{this, 0};
    net::SyncVar<double> hasteEndNet{this, 0.0};
    net::SyncVar<double> guardEndNet{this, 0.0};
    net::SyncVar<double> mightEndNet{this, 0.0};
    net::SyncVar<float> hasteDur{this, 0.0f};
    net::SyncVar<float> guardDur{this, 0.0f};
    net::SyncVar<float> mightDur{this, 0.0f};

    /// Clients: the new hit points and the maximum.
    engine::Event<float, float> OnHealthChanged;
    /// Clients (a host included), when the death call arrives.
    engine::Event<> OnDied;
    /// Server, inside the death.
    engine::Event<> OnDiedServer;
    /// Clients: a popup the server asked for (amount, kind, where the hit came from).
    engine::Event<int, DamagePopup::PopupType, engine::Vec2> OnDamageShown;
    /// Clients: the bone ward swallowed a hit.
    engine::Event<> OnBoneWardBroken;

    // Presentation on clients; a template may change them.
    /// Template made at the body on every damaging hit; none when empty.
    std::string bloodParticle;
    float flashTime = 0.2f;
    /// Height of the floating number above the body.
    float numberHeight = 0.8f;
    float recoilPixels = 3.0f;

    void Awake() override;
    void OnStartServer() override;
    void Update() override;
    void LateUpdate() override;

    // Reading (any side)
    [[nodiscard]] bool IsAlive() const { return currentHealth.Get() > 0.0f; }
    [[nodiscard]] float CurrentHealth() const { return currentHealth.Get(); }
    [[nodiscard]] net::NetworkIdentity* LastAttacker() const { return lastAttacker.Get(); }
    [[nodiscard]] const std::optional<std::string>& LastAttackerName() const { return lastAttackerName; }
    [[nodiscard]] bool LastHitByMonster() const { return lastHitByMonster; }
    [[nodiscard]] const std::optional<std::string>& LastEnvironmentCause() const { return lastEnvironmentCause; }
    [[nodiscard]] float LastDamageTime() const { return lastDamageTime; }

    // The damage pipeline (server)
    int TakeDamage(int rawDamage, net::NetworkIdentity* attacker, bool isCrit, bool ignoreDefense);
    void TakeEnvironmentDamage(int rawDamage, int minDamage, engine::Vec2 from, const std::string& cause, float push);
    void ApplyDamage(int amount, net::NetworkIdentity* attacker, DamagePopup::PopupType popup, engine::Vec2 hitFrom);
    void RecordAttacker(net::NetworkIdentity* attacker);
    void Heal(int amount) override;
    void ScaleMaxHealth(float factor);
    void RestoreFullHealth();

    // Effects and buffs (server)
    void ApplyWeaponEffect(const WeaponItemSO* weapon, net::NetworkIdentity* attacker, int dealt);
    void ApplyEffect(WeaponEffect effect, float power, net::NetworkIdentity* attacker, int dealt);
    void AddHaste(float bonus, float seconds) override;
    void AddGuard(int bonus, float seconds) override;
    void AddMight(float bonus, float seconds);
    void SetStatus(Status status, bool on);
    void ClearStatus();

    // Effect queries: the first three read synchronised values; the rest read the server's timers.
    [[nodiscard]] std::uint8_t CurrentStatus() const { return statusFlags.Get(); }
    [[nodiscard]] bool HasStatus(Status status) const;
    [[nodiscard]] float RemainingSeconds(Status status) const;
    [[nodiscard]] float RemainingFraction(Status status) const;
    [[nodiscard]] float SpeedFactor() const;
    [[nodiscard]] float DamageFactor() const;
    [[nodiscard]] int BonusDefense() const;

    // Calls to every client
    void RpcShowDamage(int amount, DamagePopup::PopupType popupType, engine::Vec2 hitFrom);
    void RpcBoneWardBreak();
    void RpcOnDied();

    // Hit feedback routines (clients)
    engine::Task FlashFeedback();
    engine::Task Recoil(engine::Vec2 dir, float pixels);
    engine::Task HitStop(float seconds);
    [[nodiscard]] bool IsHitStopped() const { return hitStopped; }

    /// The chance in per cent that an attacker of one level hits a target of another.
    [[nodiscard]] static float HitChance(int attackerLevel, int targetLevel);
    /// Damage between two players: × 0.55 in single precision, halves to even, at least 1.
    [[nodiscard]] static int PvpDamage(int damage);
    /// Hurts what a bomb's blast reaches (server).
    static void ExplodeBomb(engine::World& world, const BombBlast& blast);

private:
    void OnHealthSync(float oldValue, float newValue);
    void ShowDamageFeedback(int amount, DamagePopup::PopupType popupType, engine::Vec2 hitFrom);
    void ShowHitImpact(bool isCrit, bool isLocal, engine::Vec2 hitFrom);
    void ShowDeathFeedback();
    void EmitStatusSparks();
    void ShowBoneWardBreak();
    [[nodiscard]] bool IsLocalBody() const;
    [[nodiscard]] engine::Object* FindRecoilTarget();
    void Die();
    void GrantKillExperience();
    engine::Task DestroyDeadMonster();
    [[nodiscard]] Monster* OwnMonster() const;
    [[nodiscard]] bool IsRisingMonster() const;
    [[nodiscard]] bool IsUntouchableBy(const net::NetworkIdentity& attacker) const;
    /// Whether the pet of this object's player gives that ability.
    [[nodiscard]] bool OwnerHasPet(PetCompanion::Ability ability) const;
    [[nodiscard]] bool TryBoneWard(engine::Vec2 popupAt);
    [[nodiscard]] int DefenseOf() const;
    void Knockback(net::NetworkIdentity& attacker, bool isCrit);
    void CountMatchDamage(net::NetworkIdentity* attacker, int amount);
    engine::Task DamageOverTime(Status status, int perTick, int ticks, float interval,
                                engine::Handle<net::NetworkIdentity> attacker);
    void StartDamageOverTime(Status status, int perTick, int ticks, float interval, net::NetworkIdentity* attacker);
    void ExpireStatus();
    [[nodiscard]] double Now() const;
    [[nodiscard]] double NetworkNow() const;
    [[nodiscard]] engine::Vec2 Position() const;

    engine::Handle<net::NetworkIdentity> lastAttacker;
    std::optional<std::string> lastAttackerName;
    bool lastHitByMonster = false;
    std::optional<std::string> lastEnvironmentCause;
    float lastDamageTime = -100.0f;

    double slowUntil = 0.0;
    double hasteUntil = 0.0;
    double guardUntil = 0.0;
    double mightUntil = 0.0;
    float hasteBonus = 0.0f;
    int guardBonus = 0;
    float mightBonus = 0.0f;
    engine::CoroutineHandle poisonRoutine;
    engine::CoroutineHandle burnRoutine;

    std::vector<engine::Handle<engine::SpriteRenderer>> renderers;
    engine::Handle<engine::Object> recoilTarget;
    engine::Vec3 recoilBase;
    engine::CoroutineHandle recoilRoutine;
    engine::CoroutineHandle flashRoutine;
    bool hitStopped = false;
    float statusFxTimer = 0.0f;
};

}  // namespace game
