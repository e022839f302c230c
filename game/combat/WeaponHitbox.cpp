/*
 * Turns blade contacts during a swing into melee damage on the server. EnableHit opens the swing
 * and empties the list of touched colliders, DisableHit closes it, and both trigger callbacks feed
 * Contact in between. Contact filters and records the collider, then DealDamage checks match, team
 * and distance before it hurts the target. The amount dealt then drives the statistics, thorns,
 * weapon effect and pet, and the crit result goes to the wielder's client.
 */
#include "game/combat/WeaponHitbox.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/physics/Collider.hpp"

#include "net/core/NetworkIdentity.hpp"

#include "game/combat/CombatStats.hpp"
#include "game/combat/Health.hpp"
#include "game/combat/TeamIdentity.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/match/GameManager.hpp"
#include "game/model/ArmorItemSO.hpp"
#include "game/pets/PetCompanion.hpp"
#include "game/player/NetworkEquipment.hpp"
#include "game/player/Player.hpp"
#include "game/player/PlayerMove.hpp"
#include "game/player/PlayerStats.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

namespace game {

WeaponHitbox::WeaponHitbox() { RegisterTarget<&WeaponHitbox::TargetOnHit>("TargetOnHit"); }

void WeaponHitbox::Awake() {
    player = GetObject().GetInParent<Player>(true);
    // DealDamage takes the match, position, team and stats from this record's object; without it
    // the blade deals no damage.
    lobbyPlayer = GetObject().GetInParent<LobbyPlayer>(true);
}

void WeaponHitbox::OnTriggerEnter(engine::Collider& other) { Contact(other); }

// A target may already stand inside the trigger when the swing is armed. Enter does not fire again
// for it, so Stay has to report it as well.
void WeaponHitbox::OnTriggerStay(engine::Collider& other) { Contact(other); }

void WeaponHitbox::EnableHit() {
    canHit = true;
    alreadyHit.clear();
}

void WeaponHitbox::DisableHit() { canHit = false; }

// Compares addresses through the handles, so an entry whose collider is gone does not match a live
// one.
bool WeaponHitbox::HasHit(const engine::Collider& other) const {
    return std::ranges::any_of(alreadyHit,
                               [&other](const engine::Handle<engine::Collider>& hit) { return hit.Get() == &other; });
}

void WeaponHitbox::Contact(engine::Collider& other) {
    if (!IsServerActive()) return;
    if (other.GetObject().Get<WeaponHitbox>()) return;
    if (!canHit) return;
    if (!other.GetObject().GetInParent<TeamIdentity>(true)) return;
    if (HasHit(other)) return;
    // Recorded before DealDamage decides, so a collider gets one try per swing even when team or
    // distance rejects it. Stay would otherwise repeat the attempt while the two overlap.
    alreadyHit.emplace_back(&other);
    DealDamage(other);
}

void WeaponHitbox::DealDamage(engine::Collider& other) {
    LobbyPlayer* wielder = lobbyPlayer.Get();
    if (!wielder || wielder->currentMatchId.Get() == -1) return;
    auto* targetIdentity = other.GetObject().GetInParent<net::NetworkIdentity>(true);
    if (!targetIdentity) return;
    // From here on the target is the object that carries the network identity, not the child whose
    // collider was touched, so the distance is measured to the body as a whole.
    engine::Object& target = targetIdentity->GetObject();
    auto* targetHealth = target.GetInParent<Health>(true);
    if (!targetHealth) return;
    engine::Object& self = wielder->GetObject();
    const auto* ownTeam = self.Get<TeamIdentity>();
    const auto* targetTeam = target.GetInParent<TeamIdentity>(true);
    if (!ownTeam || !targetTeam) return;
    const GameManager* manager = GameManager::Instance(GetWorld());
    const Match* match = manager ? manager->GetMatch(wielder->currentMatchId.Get()) : nullptr;
    if (!match || !TeamIdentity::MeleeMayHurt(ownTeam, targetTeam, match->friendlyFireEnabled)) return;
    // Measured between object positions in the plane, without z. Exactly 2.0 still hits; an offset
    // of (1.5, 1.5) is about 2.12 and misses.
    if ((self.Position() - target.Position()).XY().Length() > Reach) return;

    auto* stats = self.Get<PlayerStats>();
    auto* attacker = self.Get<net::NetworkIdentity>();
    const bool isCrit = stats && stats->RollCrit();
    // The same roll goes into the amount and into isCrit below. A wielder without stats deals 0
    // and is never critical.
    const int damage = stats ? stats->ApplyCrit(stats->GetTotalDamage(), isCrit) : 0;
    const int dealt = targetHealth->TakeDamage(damage, attacker, isCrit, false);
    CombatStats::Of(GetWorld()).RecordHit(attacker, targetHealth, dealt, nullptr);
    ReflectThorns(target, dealt);
    const auto* equipment = self.Get<NetworkEquipment>();
    if (const std::shared_ptr<const WeaponItemSO> weapon = equipment ? equipment->CurrentWeaponItem() : nullptr) {
        targetHealth->ApplyWeaponEffect(weapon.get(), attacker, dealt);
    }
    PetCompanion::OnOwnerDealtDamage(attacker, targetHealth, dealt);
    // Also after a miss: the wielder's recoil follows the roll. A wielder without a client hears nothing.
    if (net::NetworkConnection* owner = wielder->ConnectionToClient()) TargetOnHit(owner, isCrit);
}

// Hurts the wielder through TakeDamage directly and not through DealDamage, so the wielder's own
// thorns do not answer and the two cannot reflect back and forth. A hit that dealt nothing
// reflects nothing, which matters because ThornsReflection would turn 0 into 1.
void WeaponHitbox::ReflectThorns(engine::Object& target, int dealt) {
    if (dealt <= 0) return;
    const auto* equipment = target.Get<NetworkEquipment>();
    // The cast gives null both for an empty slot and for an item that is not armour.
    const auto armor = equipment ? std::dynamic_pointer_cast<const ArmorItemSO>(equipment->CurrentArmor()) : nullptr;
    if (!armor || armor->thorns <= 0.0f) return;
    LobbyPlayer* wielder = lobbyPlayer.Get();
    auto* wielderHealth = wielder ? wielder->GetObject().Get<Health>() : nullptr;
    if (!wielderHealth || !wielderHealth->IsAlive()) return;
    wielderHealth->TakeDamage(ThornsReflection(armor->thorns, dealt), target.Get<net::NetworkIdentity>(), false, true);
}

// With thorns 0.25, 10 dealt gives 2.5 and returns 2, 14 gives 3.5 and returns 4, and 1 gives
// 0.25, which rounds to 0 and is raised to 1. The halves rely on the default rounding mode.
int WeaponHitbox::ThornsReflection(float thorns, int dealt) {
    const float reflected = thorns * static_cast<float>(dealt);
    return std::max(1, static_cast<int>(std::nearbyint(reflected)));
}

void WeaponHitbox::TargetOnHit(net::NetworkConnection* target, bool isCrit) {
    // A true result means the call was passed on and ends here; the crit is set only where the
    // call is carried out.
    if (ForwardTarget<&WeaponHitbox::TargetOnHit>(target, isCrit)) return;
    if (auto* move = GetObject().GetInParent<PlayerMove>(true)) move->SetCritForNextBounce(isCrit);
}

}  // namespace game
