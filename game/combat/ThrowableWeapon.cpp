/*
 * Flies a projectile and settles its hit on the server. Init has to run before the spawn, because
 * OnStartServer starts a timer that reads the lifetime at once. A contact that counts goes from
 * OnTriggerEnter to Hit, which compares match and team, takes the amount from RollDamage and hands
 * what was really dealt to the statistics, the weapon effect and the pet. hasHit shuts out later
 * contacts, and the crit result goes back to the shooter through TargetOnHit.
 */
#include "game/combat/ThrowableWeapon.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/render/TrailRenderer.hpp"

#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkServer.hpp"

#include "game/combat/CombatStats.hpp"
#include "game/combat/Health.hpp"
#include "game/combat/IDamageable.hpp"
#include "game/combat/TeamIdentity.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/match/GameManager.hpp"
#include "game/model/WeaponItemSO.hpp"
#include "game/monsters/Monster.hpp"
#include "game/pets/PetCompanion.hpp"
#include "game/player/PlayerMove.hpp"

#include <cmath>
#include <numbers>

namespace game {
namespace {

constexpr const char* Tag = "combat";

// Two sides that both carry NoTeam do not count as team mates, although their numbers are equal. A
// missing side or a missing team also gives false, so Hit then deals damage without asking for
// friendly fire.
bool IsSameTeam(const IDamageable* owner, const IDamageable* target) {
    if (!owner || !target) return false;
    const TeamIdentity* ownTeam = owner->Team();
    const TeamIdentity* targetTeam = target->Team();
    if (!ownTeam || !targetTeam) return false;
    return ownTeam->teamId.Get() != TeamIdentity::NoTeam && ownTeam->teamId.Get() == targetTeam->teamId.Get();
}

}  // namespace

ThrowableWeapon::ThrowableWeapon() { RegisterTarget<&ThrowableWeapon::TargetOnHit>("TargetOnHit"); }

void ThrowableWeapon::Awake() {
    auto* sprite = GetObject().GetInChildren<engine::SpriteRenderer>(true);
    auto* trail = GetObject().Get<engine::TrailRenderer>();
    if (!sprite || !trail) return;
    trail->sortingLayer = sprite->sortingLayer;
    // One order above the sprite in the same layer, so the trail is drawn over it.
    trail->sortingOrder = sprite->sortingOrder + 1;
}

void ThrowableWeapon::OnStartServer() { StartCoroutine(LifetimeRoutine()); }

engine::Task ThrowableWeapon::LifetimeRoutine() {
    // The object may be destroyed while the coroutine waits, so after the wait it goes through
    // this handle and no longer through the member pointer.
    const engine::Handle<ThrowableWeapon> self(this);
    co_await engine::Seconds(lifetime);
    ThrowableWeapon* projectile = self.Get();
    if (projectile && projectile->IsServerActive()) projectile->Network().Server().Destroy(projectile->GetObject());
}

void ThrowableWeapon::Update() {
    // Scaling by deltaTime makes the distance independent of the frame rate: speed 10 at 0.02 s
    // moves 0.2 units. The z position stays as it was.
    const engine::Vec2 step = direction.Get() * (speed.Get() * GetWorld().GetTime().deltaTime);
    GetObject().SetPosition(GetObject().Position() + engine::Vec3{step.x, step.y, 0.0f});
}

void ThrowableWeapon::Init(int newDamage, net::NetworkIdentity* newOwner, float newSpeed, float newLifetime,
                           bool newUseOwnerStats) {
    damage = newDamage;
    owner = newOwner;
    speed = newSpeed;
    lifetime = newLifetime;
    useOwnerStats = newUseOwnerStats;
}

void ThrowableWeapon::SetSourceWeapon(std::shared_ptr<const WeaponItemSO> weapon) { sourceWeapon = std::move(weapon); }

void ThrowableWeapon::ThrowInDirection(engine::Vec3 dir) {
    const engine::Vec2 flat{dir.x, dir.y};
    // Only the direction of dir counts, not its length: (3, 4) becomes (0.6, 0.8), so speed alone
    // sets the pace. A length up to MinDirectionLength gives the zero vector, which avoids a
    // division by zero and leaves the projectile standing still.
    direction = flat.Length() <= MinDirectionLength ? engine::Vec2{} : flat / flat.Length();
    const engine::Vec2 unit = direction.Get();
    const float degrees = std::atan2(unit.y, unit.x) * 180.0f / std::numbers::pi_v<float>;
    // atan2 measures from the x axis while the sprite points up, hence the 90 degrees less: a
    // throw along (0, 1) gives 90 - 90 = 0, one along (1, 0) gives -90.
    GetObject().SetRotation(degrees - 90.0f);
}

// Monsters count too, with their own matchId; an identity with both components is answered from
// LobbyPlayer. Hit treats -1 as being in no match.
int ThrowableWeapon::MatchNumberOf(const net::NetworkIdentity* identity) {
    if (!identity) return -1;
    if (const auto* record = identity->GetObject().Get<LobbyPlayer>()) return record->currentMatchId.Get();
    if (const auto* monster = identity->GetObject().Get<Monster>()) return monster->matchId.Get();
    return -1;
}

void ThrowableWeapon::OnTriggerEnter(engine::Collider& other) {
    if (!IsServerActive() || hasHit || other.IsTrigger()) return;
    const auto* touched = other.GetObject().GetInParent<net::NetworkIdentity>(true);
    // Touching the shooter must not use up the hit, since the projectile may start inside the
    // shooter's collider. The null test keeps scenery without an identity from matching a
    // projectile that has no owner.
    if (touched && touched == owner.Get()) return;
    // A layer outside the mask leaves hasHit unset, so the projectile flies on and can still hit
    // something behind it.
    if (!hittable.Contains(other.GetObject().Layer())) {
        engine::log::Info(Tag, "Layer NICHT hittable");
        return;
    }
    // Set before Hit runs, so that a second collider touched by the same projectile cannot cause
    // damage again.
    hasHit = true;
    Hit(other);
}

void ThrowableWeapon::Hit(engine::Collider& other) {
    net::NetworkIdentity* shooter = owner.Get();
    const IDamageable* ownerDamageable = shooter ? shooter->GetObject().GetInParent<IDamageable>(true) : nullptr;
    const IDamageable* target = other.GetObject().GetInParent<IDamageable>(true);
    // Something hittable that cannot be damaged, such as a wall, simply stops the projectile.
    if (!target) {
        DestroySelf();
        return;
    }
    Health* targetHealth = target->Health();
    if (!targetHealth) return;
    net::NetworkIdentity* attacker = shooter ? shooter : GetObject().Get<net::NetworkIdentity>();
    const int ownMatch = MatchNumberOf(shooter);
    const int targetMatch = MatchNumberOf(other.GetObject().GetInParent<net::NetworkIdentity>(true));
    // Damage needs both sides in the same match: 3 against 4 ends the projectile without harm, and
    // so does -1 on either side, even when both are -1.
    if (ownMatch == -1 || targetMatch == -1 || ownMatch != targetMatch) {
        DestroySelf();
        return;
    }
    bool isCrit = false;
    // Rolled before the team check, so the shooter is told the crit result even when friendly fire
    // is off and nobody is hurt.
    const int hitDamage = RollDamage(isCrit);
    bool isHurting = true;
    if (IsSameTeam(ownerDamageable, target)) {
        const GameManager* manager = GameManager::Instance(GetWorld());
        const Match* match = manager ? manager->GetMatch(ownMatch) : nullptr;
        if (!match) return;
        isHurting = match->friendlyFireEnabled;
    }
    if (isHurting) {
        // TakeDamage reports the amount actually dealt; the calls below work with that and not
        // with the rolled hitDamage.
        const int dealt = targetHealth->TakeDamage(hitDamage, attacker, isCrit, false);
        CombatStats::Of(GetWorld()).RecordHit(attacker, targetHealth, dealt, sourceWeapon.get());
        targetHealth->ApplyWeaponEffect(sourceWeapon.get(), attacker, dealt);
        if (shooter) PetCompanion::OnOwnerDealtDamage(shooter, targetHealth, dealt);
    }
    if (shooter && shooter->ConnectionToClient()) TargetOnHit(shooter->ConnectionToClient(), isCrit);
    DestroySelf();
}

int ThrowableWeapon::RollDamage(bool& isCrit) const {
    isCrit = false;
    const net::NetworkIdentity* shooter = owner.Get();
    PlayerStats* stats = shooter ? shooter->GetObject().Get<PlayerStats>() : nullptr;
    // Without stats, or when Init asked not to use them, the fixed damage from Init applies and
    // the hit is not critical.
    if (!useOwnerStats || !stats) return damage;
    switch (damageScaling) {
        case PlayerStats::DamageScaling::Tech:
            return stats->GetBaseTechDamage();
        case PlayerStats::DamageScaling::Physical:
            // One roll feeds both the returned amount and isCrit, so the number and the flag
            // agree. The Tech case above never sets the flag.
            isCrit = stats->RollCrit();
            return stats->ApplyCrit(stats->GetTotalDamage(), isCrit);
        case PlayerStats::DamageScaling::None:
            break;
    }
    return damage;
}

void ThrowableWeapon::DestroySelf() {
    // Ends the waiting LifetimeRoutine, which would otherwise try to destroy the same object
    // later.
    StopAllCoroutines();
    if (IsServerActive()) Network().Server().Destroy(GetObject());
}

void ThrowableWeapon::TargetOnHit(net::NetworkConnection* target, bool isCrit) {
    if (ForwardTarget<&ThrowableWeapon::TargetOnHit>(target, isCrit)) return;
    const net::NetworkIdentity* shooter = owner.Get();
    if (auto* move = shooter ? shooter->GetObject().Get<PlayerMove>() : nullptr) move->SetCritForNextBounce(isCrit);
}

}  // namespace game
