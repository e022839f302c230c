/*
 * Keeps the health, death and timed effects of players and monsters, with the server deciding and
 * clients showing the result. Direct hits enter through TakeDamage, which settles dodges, wards,
 * misses and defense, while hazards and damage over time skip the hit roll. They all end in
 * ApplyDamage, which lowers the health, shows the number, updates the match counters and calls Die
 * at zero. Effects are a deadline or a coroutine plus a bit in statusFlags; Update clears expired
 * bits, and the factor queries compare the deadlines themselves.
 */
#include "game/combat/Health.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/PhysicsWorld.hpp"

#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkServer.hpp"

#include "game/combat/TeamIdentity.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/match/ArenaCamp.hpp"
#include "game/match/MatchManager.hpp"
#include "game/model/WeaponItemSO.hpp"
#include "game/monsters/Monster.hpp"
#include "game/pets/PetCompanion.hpp"
#include "game/player/NetworkEquipment.hpp"
#include "game/player/PlayerAccount.hpp"
#include "game/player/PlayerInventoryLinks.hpp"
#include "game/player/PlayerMove.hpp"
#include "game/player/PlayerStats.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace game {
namespace {

// A squared length, equal to a distance of 0.01. Closer than this there is no usable direction to
// push in.
constexpr float NoPushSqrDistance = 0.0001f;
// Poison lasts 4 x 0.75 = 3 seconds and burn 3 x 0.5 = 1.5 seconds, with the first damage after
// one full interval.
constexpr int PoisonTicks = 4;
constexpr float PoisonInterval = 0.75f;
constexpr int BurnTicks = 3;
constexpr float BurnInterval = 0.5f;
constexpr float MinFrostSeconds = 0.5f;
constexpr float MinHeavyPush = 4.0f;
constexpr float PhaseMissChance = 0.1f;
constexpr int JellyDefense = 2;
constexpr float InkFrostSeconds = 1.2f;
constexpr float EliteKnockbackFactor = 0.3f;
constexpr float MonsterKnockbackFactor = 0.7f;
constexpr float CritStunSeconds = 0.3f;
constexpr float EliteHeavyFactor = 0.4f;
constexpr float MonsterHeavyFactor = 0.9f;
constexpr float HeavyStunSeconds = 0.35f;
constexpr float MonsterBloodMoonSpeed = 1.5f;
constexpr float SwiftSpeedFactor = 1.1f;
constexpr double DeadMonsterLingerSeconds = 1.5;

// Halves go to the even neighbour under the default rounding mode: 2.5 becomes 2 and 3.5 becomes
// 4.
int RoundHalfEven(float value) { return static_cast<int>(std::nearbyint(value)); }

// A missing attacker, or one without PlayerStats such as a plain monster, counts as level 1.
int LevelOf(const net::NetworkIdentity* object) {
    const PlayerStats* stats = object ? object->GetObject().Get<PlayerStats>() : nullptr;
    return stats ? stats->level.Get() : 1;
}

engine::Vec2 PositionOf(const net::NetworkIdentity& object) { return object.GetObject().Position().XY(); }

// The enum values serve directly as masks in statusFlags, so a new status needs a bit of its own.
std::uint8_t Bit(Health::Status status) { return static_cast<std::uint8_t>(status); }

}  // namespace

Health::Health() {
    RegisterRpc<&Health::RpcShowDamage>("RpcShowDamage");
    RegisterRpc<&Health::RpcBoneWardBreak>("RpcBoneWardBreak");
    RegisterRpc<&Health::RpcOnDied>("RpcOnDied");
}

// The first Health to wake in a World fills the shared links; later ones find them set and leave
// them alone.
void Health::Awake() {
    PlayerInventoryLinks& links = PlayerInventoryLinks::Of(GetWorld());
    if (!links.isAlive) {
        links.isAlive = [](const engine::Object& character) {
            // An object without Health counts as alive.
            const Health* health = character.Get<Health>();
            return !health || health->IsAlive();
        };
    }
    if (!links.explodeBomb) {
        engine::World& world = GetWorld();
        // Captures the World rather than this, since the link is shared and may be called after
        // this Health is gone.
        links.explodeBomb = [&world](const BombBlast& blast) { ExplodeBomb(world, blast); };
    }
}

void Health::OnStartServer() { currentHealth = maxHealth.Get(); }

void Health::Update() {
    if (IsServerActive() && statusFlags.Get() != 0) ExpireStatus();
}

// ---- Clocks and places ----

double Health::Now() const { return GetWorld().GetTime().time; }

// The clock in which the synced effect ends are written. The server is asked first, so a host uses
// server time; with neither side active the answer is 0.
double Health::NetworkNow() const {
    if (IsServerActive()) return Network().Server().Time();
    return IsClientActive() ? Network().Client().NetworkTime() : 0.0;
}

engine::Vec2 Health::Position() const { return GetObject().Position().XY(); }

// ---- The damage pipeline ----

float Health::HitChance(int attackerLevel, int targetLevel) {
    // Equal levels give 75 percent, and two levels of difference shift it by one point: level 10
    // against level 4 gives 78 before the clamp.
    const float chance = static_cast<float>(attackerLevel - targetLevel) * 0.5f + 75.0f;
    return std::clamp(chance, MinHitChance, MaxHitChance);
}

// Rounding could turn a weak hit into 0, so at least 1 remains.
int Health::PvpDamage(int damage) { return std::max(1, RoundHalfEven(static_cast<float>(damage) * PvpDamageScale)); }

// Returns the damage after defense and player scaling, or 0 when nothing landed. It is not cut to
// the health that was left, so a killing blow reports its full strength.
int Health::TakeDamage(int rawDamage, net::NetworkIdentity* attacker, bool isCrit, bool ignoreDefense) {
    if (!ServerGuard("Health.TakeDamage")) return 0;
    if (!IsAlive() || IsRisingMonster()) return 0;
    const engine::Vec2 ownPosition = Position();
    // Tested before the bone ward, so a dodged attack does not use the ward up.
    if (attacker && IsUntouchableBy(*attacker)) {
        RpcShowDamage(0, DamagePopup::PopupType::Miss, PositionOf(*attacker));
        return 0;
    }
    const bool isOther = attacker && &attacker->GetObject() != &GetObject();
    // The ward is tried before the hit roll, so it can be spent on an attack that would have
    // missed. Damage from oneself does not touch it.
    if (isOther && TryBoneWard(PositionOf(*attacker))) return 0;
    const engine::Vec2 hitFrom = attacker ? PositionOf(*attacker) : ownPosition;
    const float chance = HitChance(LevelOf(attacker), LevelOf(GetObject().Get<net::NetworkIdentity>()));
    // With a chance of 75, rolls from 75 upwards miss.
    const bool isMiss = GetWorld().random.Range(0.0f, 100.0f) >= chance;
    // The second roll happens only after the first one hit, so a chance of 75 percent drops to
    // 67.5 with this pet.
    if (isMiss || (attacker && OwnerHasPet(PetCompanion::Ability::Phase) &&
                   GetWorld().random.Range(0.0f, 1.0f) < PhaseMissChance)) {
        RpcShowDamage(0, DamagePopup::PopupType::Miss, hitFrom);
        return 0;
    }
    // Must precede ApplyDamage, because Die reads the last attacker. It also clears the old one
    // when there is no attacker, which ApplyDamage does not do.
    RecordAttacker(attacker);
    int damage = rawDamage;
    if (!ignoreDefense) {
        const int jelly = OwnerHasPet(PetCompanion::Ability::Jelly) ? JellyDefense : 0;
        // Raw damage 10 against defense 6 and the pet's 2 leaves 2; stronger defense still lets 1
        // through.
        damage = std::max(1, rawDamage - DefenseOf() - jelly);
    }
    // Scaling between players comes after defense, so it works on what defense left over.
    if (isOther && GetObject().Get<LobbyPlayer>() && attacker->GetObject().Get<LobbyPlayer>())
        damage = PvpDamage(damage);
    ApplyDamage(damage, attacker, isCrit ? DamagePopup::PopupType::Crit : DamagePopup::PopupType::Damage, hitFrom);
    // The attacker is slowed even when this hit killed the owner. The final 1 stands for dealt
    // damage, since ApplyEffect ignores anything at or below zero.
    if (isOther && OwnerHasPet(PetCompanion::Ability::Ink)) {
        if (Health* attackerHealth = attacker->GetObject().Get<Health>())
            attackerHealth->ApplyEffect(WeaponEffect::Frost, InkFrostSeconds, GetObject().Get<net::NetworkIdentity>(), 1);
    }
    if (!IsAlive() || !attacker) return damage;
    Knockback(*attacker, isCrit);
    return damage;
}

Monster* Health::OwnMonster() const { return GetObject().Get<Monster>(); }

bool Health::IsRisingMonster() const {
    const Monster* monster = OwnMonster();
    return monster && monster->IsRising();
}

// A dodging player, or a player in a burning shelter of its match against a monster.
bool Health::IsUntouchableBy(const net::NetworkIdentity& attacker) const {
    // The shelter protects players from monsters only; the dodge below works against any attacker.
    if (const auto* record = GetObject().Get<LobbyPlayer>(); record && attacker.GetObject().Get<Monster>()) {
        if (ArenaCamp::IsSheltered(GetWorld(), Position(), record->currentMatchId.Get())) return true;
    }
    const PlayerMove* move = GetObject().Get<PlayerMove>();
    return move && move->IsInvulnerable();
}

bool Health::OwnerHasPet(PetCompanion::Ability ability) const {
    const auto* identity = GetObject().Get<net::NetworkIdentity>();
    return identity && PetCompanion::HasAbility(GetWorld(), identity->NetId(), ability);
}

// On success the attack is fully absorbed, so callers must stop there. The miss popup and the
// break effect are both sent from here.
bool Health::TryBoneWard(engine::Vec2 popupAt) {
    PlayerStats* stats = GetObject().Get<PlayerStats>();
    if (!stats || !stats->TryConsumeBoneWard()) return false;
    RpcShowDamage(0, DamagePopup::PopupType::Miss, popupAt);
    RpcBoneWardBreak();
    return true;
}

int Health::DefenseOf() const {
    int defense = BonusDefense();
    if (const auto* equipment = GetObject().Get<NetworkEquipment>()) defense += equipment->GetTotalDefense();
    if (const auto* stats = GetObject().Get<PlayerStats>()) defense += stats->GetBaseDefense();
    return defense;
}

void Health::Knockback(net::NetworkIdentity& attacker, bool isCrit) {
    const engine::Vec2 direction = Position() - PositionOf(attacker);
    // Attacker and target on the same spot, as with damage from oneself, give no direction, so
    // there is no push.
    if (direction.SqrLength() <= NoPushSqrDistance) return;
    const engine::Vec2 push = direction.Normalized() * (isCrit ? CritKnockbackStrength : KnockbackStrength);
    if (auto* move = GetObject().Get<PlayerMove>()) move->Knockback(push);
    if (Monster* monster = OwnMonster()) {
        // Elites take 0.3 of the push and other monsters 0.7; only a critical hit also stuns.
        const float factor = monster->isElite.Get() ? EliteKnockbackFactor : MonsterKnockbackFactor;
        monster->Knockback(push * factor, isCrit ? CritStunSeconds : 0.0f);
    }
}

// Hazard damage has no hit roll, no level comparison and no scaling between players, but dodges,
// wards and defense still count.
void Health::TakeEnvironmentDamage(int rawDamage, int minDamage, engine::Vec2 from, const std::string& cause,
                                   float push) {
    if (!ServerGuard("Health.TakeEnvironmentDamage")) return;
    if (!IsAlive() || IsRisingMonster()) return;
    auto* move = GetObject().Get<PlayerMove>();
    if (move && move->IsInvulnerable()) {
        RpcShowDamage(0, DamagePopup::PopupType::Miss, from);
        return;
    }
    if (TryBoneWard(from)) return;
    // Monsters keep their last attacker, so a player who hit one before a hazard finished it still
    // gets the experience.
    if (!OwnMonster()) {
        // The order matters: RecordAttacker clears the cause, so the new one must be stored
        // afterwards.
        RecordAttacker(nullptr);
        lastEnvironmentCause = cause;
    }
    // The lower bound is the caller's; a result below 1 is ignored by ApplyDamage.
    ApplyDamage(std::max(minDamage, rawDamage - DefenseOf()), nullptr, DamagePopup::PopupType::Damage, from);
    const engine::Vec2 away = Position() - from;
    if (push > 0.0f && IsAlive() && move && away.SqrLength() > NoPushSqrDistance) {
        move->Knockback(away.Normalized() * push);
    }
}

// The common end of every kind of damage; the amount is final here. The check for being alive
// keeps a second hit from running Die again.
void Health::ApplyDamage(int amount, net::NetworkIdentity* attacker, DamagePopup::PopupType popup,
                         engine::Vec2 hitFrom) {
    if (!ServerGuard("Health.ApplyDamage")) return;
    if (amount < 1 || !IsAlive()) return;
    // Damage over time arrives here directly, so its attacker is recorded here. A null attacker
    // leaves the earlier record as it was.
    if (attacker) RecordAttacker(attacker);
    currentHealth = std::clamp(currentHealth.Get() - static_cast<float>(amount), 0.0f, maxHealth.Get());
    lastDamageTime = static_cast<float>(Now());
    RpcShowDamage(amount, popup, hitFrom);
    // Counted after the health was lowered, so that CountMatchDamage can see whether this hit
    // finished a monster.
    CountMatchDamage(attacker, amount);
    if (currentHealth.Get() <= 0.0f) Die();
}

void Health::CountMatchDamage(net::NetworkIdentity* attacker, int amount) {
    // Damage without an attacker or to oneself earns nothing in the match counters.
    if (!attacker || &attacker->GetObject() == &GetObject()) return;
    auto* record = attacker->GetObject().Get<LobbyPlayer>();
    if (!record || !record->IsInMatch()) return;
    // The full amount is added, including what exceeds the remaining health: 10 damage to a
    // monster with 3 left adds 10.
    record->matchDamage += amount;
    const Monster* monster = OwnMonster();
    if (IsAlive() || !monster) return;
    record->matchMonsterKills += 1;
    if (monster->IsBoss()) record->matchBossKills += 1;
}

void Health::RecordAttacker(net::NetworkIdentity* attacker) {
    // A death has either an attacker or a hazard as its cause, so each new record starts by
    // dropping the hazard.
    lastEnvironmentCause.reset();
    lastAttacker = attacker;
    if (!attacker) {
        lastAttackerName.reset();
        lastHitByMonster = false;
        return;
    }
    lastHitByMonster = attacker->GetObject().Get<Monster>() != nullptr;
    const auto* account = attacker->GetObject().Get<PlayerAccount>();
    if (account && !account->playerName.Get().empty()) {
        // The name is kept beside the handle, so it can still be read when the handle no longer
        // resolves.
        lastAttackerName = account->playerName.Get();
    } else {
        lastAttackerName.reset();
    }
}

void Health::Die() {
    // Set before anything else, so the listeners and the match manager called below already find
    // this character dead.
    IsDead = true;
    RpcOnDied();
    GrantKillExperience();
    if (auto* player = GetObject().Get<LobbyPlayer>()) {
        if (MatchManager* matches = MatchManager::Instance(GetWorld())) matches->OnPlayerDied(player);
    }
    OnDiedServer.Invoke();
    // Only monsters are removed, after a delay, and a host does not start this coroutine.
    if (OwnMonster() && !Network().IsHost()) StartCoroutine(DestroyDeadMonster());
}

void Health::GrantKillExperience() {
    const Monster* monster = OwnMonster();
    // The experience goes to whoever hit last, not to whoever dealt the most. A blood moon doubles
    // it: 40 becomes 80.
    net::NetworkIdentity* killer = lastAttacker.Get();
    PlayerStats* stats = killer ? killer->GetObject().Get<PlayerStats>() : nullptr;
    if (!monster || !stats) return;
    stats->AddExp(monster->BloodMoon() ? monster->experience * 2 : monster->experience);
}

engine::Task Health::DestroyDeadMonster() {
    co_await engine::Seconds(DeadMonsterLingerSeconds);
    // Asked again because the server may have stopped during the wait.
    if (IsServerActive()) Network().Server().Destroy(GetObject());
}

void Health::Heal(int amount) {
    if (!ServerGuard("Health.Heal")) return;
    // Healing does not revive; RestoreFullHealth is the way back from death.
    if (IsDead.Get()) return;
    const float before = currentHealth.Get();
    currentHealth = std::clamp(before + static_cast<float>(amount), 0.0f, maxHealth.Get());
    // Shown only if health rose, but with the requested amount: healing 10 at 98 of 100 shows 10.
    if (currentHealth.Get() > before) RpcShowDamage(amount, DamagePopup::PopupType::Heal, Position());
}

// Also fills the health up, so a wounded character is whole again after scaling.
void Health::ScaleMaxHealth(float factor) {
    if (!ServerGuard("Health.ScaleMaxHealth")) return;
    maxHealth = maxHealth.Get() * factor;
    currentHealth = maxHealth.Get();
}

void Health::RestoreFullHealth() {
    if (!ServerGuard("Health.RestoreFullHealth")) return;
    // Death is lifted and old effects are removed before the health is filled, so no leftover
    // poison goes on ticking.
    IsDead = false;
    ClearStatus();
    currentHealth = maxHealth.Get();
}

// ---- Calls to clients ----

void Health::RpcShowDamage(int amount, DamagePopup::PopupType popupType, engine::Vec2 hitFrom) {
    // The feedback and the event below run only where ForwardRpc returns false.
    if (ForwardRpc<&Health::RpcShowDamage>(amount, popupType, hitFrom)) return;
    ShowDamageFeedback(amount, popupType, hitFrom);
    OnDamageShown.Invoke(amount, popupType, hitFrom);
}

void Health::RpcBoneWardBreak() {
    if (ForwardRpc<&Health::RpcBoneWardBreak>()) return;
    ShowBoneWardBreak();
    OnBoneWardBroken.Invoke();
}

void Health::RpcOnDied() {
    if (ForwardRpc<&Health::RpcOnDied>()) return;
    ShowDeathFeedback();
    OnDied.Invoke();
}

// The old value is not needed; listeners get the new one together with the maximum.
void Health::OnHealthSync(float, float newValue) { OnHealthChanged.Invoke(newValue, maxHealth.Get()); }

// ---- Effects ----

void Health::ApplyWeaponEffect(const WeaponItemSO* weapon, net::NetworkIdentity* attacker, int dealt) {
    if (!ServerGuard("Health.ApplyWeaponEffect")) return;
    if (weapon) ApplyEffect(weapon->effect, weapon->effectPower, attacker, dealt);
}

void Health::ApplyEffect(WeaponEffect effect, float power, net::NetworkIdentity* attacker, int dealt) {
    if (!ServerGuard("Health.ApplyEffect")) return;
    // A hit that dealt nothing carries no effect.
    if (dealt <= 0) return;
    switch (effect) {
        // For poison and burn the power is the damage per tick, rounded and at least 1.
        case WeaponEffect::Poison:
            if (IsAlive())
                StartDamageOverTime(Status::Poison, std::max(1, RoundHalfEven(power)), PoisonTicks, PoisonInterval,
                                    attacker);
            break;
        case WeaponEffect::Burn:
            if (IsAlive())
                StartDamageOverTime(Status::Burn, std::max(1, RoundHalfEven(power)), BurnTicks, BurnInterval, attacker);
            break;
        case WeaponEffect::Frost:
            if (IsAlive()) {
                // For frost the power is the length in seconds, at least 0.5. A shorter frost
                // never cuts a longer one that is still running.
                slowUntil = std::max(slowUntil, Now() + std::max(MinFrostSeconds, power));
                SetStatus(Status::Frost, true);
            }
            break;
        case WeaponEffect::Lifesteal: {
            // Only the attacker is asked: a killing blow still heals.
            Health* healed = attacker ? attacker->GetObject().Get<Health>() : nullptr;
            // Needs a living attacker other than the target. With power 0.15, a hit of 12 heals
            // 1.8, rounded to 2.
            if (healed && healed != this && healed->IsAlive()) {
                healed->Heal(std::max(1, RoundHalfEven(static_cast<float>(dealt) * power)));
            }
            break;
        }
        case WeaponEffect::Heavy:
            if (IsAlive() && attacker) {
                const engine::Vec2 direction = Position() - PositionOf(*attacker);
                if (direction.SqrLength() >= NoPushSqrDistance) {
                    // Power 3 is raised to the minimum of 4, which moves an elite by 1.6 and
                    // another monster by 3.6.
                    const engine::Vec2 push = direction.Normalized() * std::max(MinHeavyPush, power);
                    if (auto* move = GetObject().Get<PlayerMove>()) move->Knockback(push);
                    if (Monster* monster = OwnMonster()) {
                        const float factor = monster->isElite.Get() ? EliteHeavyFactor : MonsterHeavyFactor;
                        monster->Knockback(push * factor, HeavyStunSeconds);
                    }
                }
            }
            break;
        case WeaponEffect::None:
            break;
    }
}

void Health::StartDamageOverTime(Status status, int perTick, int ticks, float interval,
                                 net::NetworkIdentity* attacker) {
    // Each of the two effects has one routine. A new application replaces the running one and
    // starts its ticks again, so poison does not stack with poison but can run beside burn.
    engine::CoroutineHandle& running = status == Status::Poison ? poisonRoutine : burnRoutine;
    if (!running.IsNull()) StopCoroutine(running);
    running = StartCoroutine(DamageOverTime(status, perTick, ticks, interval, attacker));
}

// The attacker is held by handle: one that left meanwhile counts as none.
engine::Task Health::DamageOverTime(Status status, int perTick, int ticks, float interval,
                                    engine::Handle<net::NetworkIdentity> attacker) {
    // The object can be destroyed during a wait, so after each one it is reached through this
    // handle and not through this.
    const engine::Handle<Health> self(this);
    SetStatus(status, true);
    for (int count = 0; count < ticks && IsAlive(); ++count) {
        co_await engine::Seconds(interval);
        Health* target = self.Get();
        if (!target) co_return;
        // Death during the wait ends the ticks, but the status bit is still cleared below.
        if (!target->IsAlive()) break;
        // The tick goes straight to ApplyDamage, past defense, wards and dodges.
        target->ApplyDamage(perTick, attacker.Get(), DamagePopup::PopupType::Damage, target->Position());
    }
    if (Health* target = self.Get()) target->SetStatus(status, false);
}

// A new haste replaces the old one even if it is weaker or shorter. The end is stored twice:
// hasteUntil drives SpeedFactor, while the network time and length serve the remaining-time
// queries. A bonus of 0.2 means 1.2 times the speed.
void Health::AddHaste(float bonus, float seconds) {
    if (!ServerGuard("Health.AddHaste")) return;
    hasteBonus = bonus;
    hasteUntil = Now() + seconds;
    hasteEndNet = NetworkNow() + seconds;
    hasteDur = seconds;
    SetStatus(Status::Haste, true);
}

// Follows the same pattern as haste, but the bonus is a flat number of defense points.
void Health::AddGuard(int bonus, float seconds) {
    if (!ServerGuard("Health.AddGuard")) return;
    guardBonus = bonus;
    guardUntil = Now() + seconds;
    guardEndNet = NetworkNow() + seconds;
    guardDur = seconds;
    SetStatus(Status::Guard, true);
}

// The bonus is a fraction on top of 1, read by DamageFactor until the deadline.
void Health::AddMight(float bonus, float seconds) {
    if (!ServerGuard("Health.AddMight")) return;
    mightBonus = bonus;
    mightUntil = Now() + seconds;
    mightEndNet = NetworkNow() + seconds;
    mightDur = seconds;
    SetStatus(Status::Might, true);
}

void Health::SetStatus(Status status, bool on) {
    if (!ServerGuard("Health.SetStatus")) return;
    // Changes one bit and leaves the other effects as they are.
    const std::uint8_t flags = on ? (statusFlags.Get() | Bit(status)) : (statusFlags.Get() & ~Bit(status));
    statusFlags = static_cast<std::uint8_t>(flags);
}

void Health::ClearStatus() {
    if (!ServerGuard("Health.ClearStatus")) return;
    slowUntil = 0.0;
    hasteUntil = 0.0;
    guardUntil = 0.0;
    mightUntil = 0.0;
    // Poison and burn live in coroutines, so clearing their bits alone would let the damage
    // continue.
    if (!poisonRoutine.IsNull()) StopCoroutine(poisonRoutine);
    if (!burnRoutine.IsNull()) StopCoroutine(burnRoutine);
    poisonRoutine = {};
    burnRoutine = {};
    statusFlags = 0;
}

void Health::ExpireStatus() {
    const double now = Now();
    // These four end by deadline. Poison and burn are missing here because their coroutine clears
    // the bit itself.
    if (now >= slowUntil) SetStatus(Status::Frost, false);
    if (now >= hasteUntil) SetStatus(Status::Haste, false);
    if (now >= guardUntil) SetStatus(Status::Guard, false);
    if (now >= mightUntil) SetStatus(Status::Might, false);
    // The dead show no effects, whatever time is left on them.
    if (IsDead.Get() && statusFlags.Get() != 0) statusFlags = 0;
}

// ---- Effect queries ----

bool Health::HasStatus(Status status) const { return (statusFlags.Get() & Bit(status)) != 0; }

// Gives -1 for a status without a synced end, such as poison, and 0 once the time is over.
float Health::RemainingSeconds(Status status) const {
    const double now = NetworkNow();
    switch (status) {
        case Status::Haste:
            return static_cast<float>(std::max(0.0, hasteEndNet.Get() - now));
        case Status::Guard:
            return static_cast<float>(std::max(0.0, guardEndNet.Get() - now));
        case Status::Might:
            return static_cast<float>(std::max(0.0, mightEndNet.Get() - now));
        default:
            return -1.0f;
    }
}

float Health::RemainingFraction(Status status) const {
    double end = 0.0;
    float length = 0.0f;
    switch (status) {
        case Status::Haste:
            end = hasteEndNet.Get();
            length = hasteDur.Get();
            break;
        case Status::Guard:
            end = guardEndNet.Get();
            length = guardDur.Get();
            break;
        case Status::Might:
            end = mightEndNet.Get();
            length = mightDur.Get();
            break;
        default:
            return -1.0f;
    }
    // Without a length there is nothing to divide by. An end at 12, a time of 9 and a length of 4
    // give 0.75.
    if (length <= 0.0f) return -1.0f;
    return std::clamp(static_cast<float>((end - NetworkNow()) / length), 0.0f, 1.0f);
}

// The factors multiply: haste of 0.2 together with the Swift pet gives 1.2 x 1.1 = 1.32. Deadlines
// are read directly, so an effect ends on time even before Update clears its bit.
float Health::SpeedFactor() const {
    const double now = Now();
    float factor = 1.0f;
    if (now < slowUntil) factor *= FrostSpeedFactor;
    if (now < hasteUntil) factor *= 1.0f + hasteBonus;
    if (const Monster* monster = OwnMonster(); monster && monster->BloodMoon()) factor *= MonsterBloodMoonSpeed;
    if (OwnerHasPet(PetCompanion::Ability::Swift)) factor *= SwiftSpeedFactor;
    return factor;
}

float Health::DamageFactor() const { return Now() < mightUntil ? 1.0f + mightBonus : 1.0f; }

int Health::BonusDefense() const { return Now() < guardUntil ? guardBonus : 0; }

// ---- Bomb blasts ----

void Health::ExplodeBomb(engine::World& world, const BombBlast& blast) {
    // The bomber may be gone when the bomb goes off; the blast then has no attacker and spares no
    // team.
    engine::Object* bomber = blast.bomber.Get();
    const TeamIdentity* bomberTeam = bomber ? bomber->Get<TeamIdentity>() : nullptr;
    net::NetworkIdentity* bomberIdentity = bomber ? bomber->Get<net::NetworkIdentity>() : nullptr;
    std::vector<Health*> hit;
    for (engine::Collider* collider : engine::PhysicsWorld::Of(world).OverlapCircle(blast.position, blast.radius)) {
        // A collider may sit on a child object, and one character may have several, so the list
        // makes sure each Health is hit once.
        Health* target = collider->GetObject().GetInParent<Health>();
        if (!target || !target->IsAlive() || std::ranges::find(hit, target) != hit.end()) continue;
        engine::Object& targetObject = target->GetObject();
        if (&targetObject == bomber) continue;
        // Match and team are checked for players alone. A negative team id makes nobody an ally.
        if (const auto* record = targetObject.Get<LobbyPlayer>()) {
            if (record->currentMatchId.Get() != blast.matchId) continue;
            const auto* targetTeam = targetObject.Get<TeamIdentity>();
            if (bomberTeam && targetTeam && bomberTeam->teamId.Get() >= 0 &&
                bomberTeam->teamId.Get() == targetTeam->teamId.Get())
                continue;
        }
        hit.push_back(target);
        // Runs the normal pipeline without a critical hit, so a blast can still miss and defense
        // still counts.
        target->TakeDamage(blast.damage, bomberIdentity, false, false);
    }
}

}  // namespace game
