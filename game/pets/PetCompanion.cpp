/*
 * Holds the server rules of pets and the lookups by owner and kind. A pet starts wild at homePos;
 * CmdTame either makes it flee or sets ownerNetId, and Release clears that again when the owner
 * dies, leaves the match or disappears. On the server Update runs CheckFlee for a wild pet and
 * ServerStep for an owned one, which follows the owner's heading and works the ability timer. All,
 * fed by Awake and OnDestroy, is the list behind ownership lookups, ember hits and taming clicks.
 * Clients learn of effects through the registered RPCs.
 */
#include "game/pets/PetCompanion.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"
#include "engine/math/Format.hpp"
#include "engine/math/MathUtil.hpp"

#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkConnection.hpp"
#include "net/core/NetworkContext.hpp"
#include "net/core/Messages.hpp"
#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkServer.hpp"

#include "game/combat/Health.hpp"
#include "game/combat/TeamIdentity.hpp"
#include "game/drop_loot/NetworkItemDropper.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/match/GameManager.hpp"
#include "game/monsters/Monster.hpp"
#include "game/player/Player.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace game {
namespace {

struct PetRegistry {
    std::vector<engine::Handle<PetCompanion>> pets;
};

/// The client's memory of the local player's pet in the current match.
struct LocalPetMemory {
    int lastKind = PetCompanion::NoPet;
};

// Indexed by ability number, so the order must match Ability; a text left out would compile and
// leave the last entry empty.
constexpr std::array<std::string_view, PetCompanion::KindCount> AbilityTexts{
    "Breathes fire at nearby enemies",    "Shows nearby chests on the minimap", "Your next hit burns (every 10s)",
    "10% chance to dodge a hit",          "+1 HP every 3s out of combat",       "Heals you 5 HP every 8s",
    "Slows enemies that hit you",         "Sometimes finds items",              "Often finds good items",
    "+2 defense",                         "+10% move speed"};

/// Detours of a flee, tried in this order, in degrees counter-clockwise.
constexpr std::array<float, 7> FleeDetours{0.0f, 35.0f, -35.0f, 70.0f, -70.0f, 110.0f, -110.0f};
constexpr float FleeNearest = 2.6f;
constexpr float FleeFarthest = 3.4f;
constexpr float FireballRaise = 0.7f;
constexpr float TargetRaise = 0.4f;
constexpr float WarmthAfterDamage = 4.0f;
constexpr float BreathRetry = 1.0f;
constexpr float FindOffsetX = 0.9f;
constexpr float FindOffsetY = -0.3f;
/// Heading changes smaller than this are not a turn.
constexpr float FacingDeadZone = 0.002f;

engine::Vec2 Turned(engine::Vec2 direction, float degrees) {
    const float radians = degrees * engine::math::Deg2Rad;
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    return {direction.x * c - direction.y * s, direction.x * s + direction.y * c};
}

engine::Object* ServerObject(engine::World& world, std::uint32_t netId) {
    const auto& spawned = net::NetworkContext::Of(world).Server().Spawned();
    const auto found = spawned.find(netId);
    if (found == spawned.end()) return nullptr;
    net::NetworkIdentity* identity = found->second.Get();
    return identity && !identity->IsDestroyed() ? &identity->GetObject() : nullptr;
}

// A team id of -1 means no team, so two players without one are not mates and can be targets of
// the fire breath.
bool AreTeamMates(const engine::Object& owner, const engine::Object& other) {
    const auto* ownTeam = owner.Get<TeamIdentity>();
    const auto* otherTeam = other.Get<TeamIdentity>();
    return ownTeam && otherTeam && ownTeam->teamId.Get() != -1 && ownTeam->teamId.Get() == otherTeam->teamId.Get();
}

}  // namespace

PetCompanion::PetCompanion() {
    // The sender doesn't own a wild pet, so the authority test is off and CmdTame checks the
    // sender itself.
    RegisterCommand<&PetCompanion::CmdTame>("CmdTame", {.requiresAuthority = false});
    RegisterRpc<&PetCompanion::RpcFlee>("RpcFlee");
    RegisterRpc<&PetCompanion::RpcFireball>("RpcFireball");
    RegisterRpc<&PetCompanion::RpcAbilityFx>("RpcAbilityFx");
}

void PetCompanion::Awake() {
    GetWorld().Service<PetRegistry>().pets.emplace_back(this);
    BuildVisual();
}

void PetCompanion::OnDestroy() {
    const engine::Handle<PetCompanion> self(this);
    std::erase_if(GetWorld().Service<PetRegistry>().pets,
                  [&self](const engine::Handle<PetCompanion>& pet) { return pet == self || !pet; });
    if (engine::Object* labels = labelRoot.Get()) GetWorld().Destroy(*labels);
}

// ---- Kinds ----

int PetCompanion::RandomKind(engine::World& world, const std::vector<int>& exclude) {
    const auto excluded = [&exclude](int kindIndex) { return std::ranges::find(exclude, kindIndex) != exclude.end(); };
    int sum = 0;
    for (int kindIndex = 0; kindIndex < KindCount; ++kindIndex) {
        if (!excluded(kindIndex)) sum += Kinds[static_cast<std::size_t>(kindIndex)].weight;
    }
    // Weighted draw: each kind takes as many numbers as its weight. With weights 3 and 2 the draw
    // is 0 to 4; 0 to 2 fall below zero at the first kind, 3 and 4 at the second. A sum below 2
    // leaves nothing to draw, and when all kinds are excluded the loop takes none and 0 is
    // returned.
    int draw = sum < 2 ? 0 : world.random.RangeInclusive(0, sum - 1);
    for (int kindIndex = 0; kindIndex < KindCount; ++kindIndex) {
        if (excluded(kindIndex)) continue;
        draw -= Kinds[static_cast<std::size_t>(kindIndex)].weight;
        if (draw < 0) return kindIndex;
    }
    return 0;
}

std::string PetCompanion::ShortName(int kindIndex) {
    if (kindIndex < 0 || kindIndex >= KindCount) return {};
    return Kinds[static_cast<std::size_t>(kindIndex)].title;
}

std::string PetCompanion::KindName() const {
    if (kind.Get() >= KindCount) return "a pet";
    return Kinds[kind.Get()].name;
}

bool PetCompanion::Flies() const { return kind.Get() >= KindCount || Kinds[kind.Get()].flies; }

// ---- Creating ----

engine::Object& PetCompanion::CreateObject(engine::World& world, engine::Vec3 position) {
    engine::Object& object = world.CreateObject("Pet");
    // Kept inactive until place, identity and pet component are set, so the object doesn't go live
    // half built.
    object.SetActive(false);
    object.SetPosition(position);
    object.Add<net::NetworkIdentity>().SetAssetId(AssetId);
    object.Add<PetCompanion>();
    object.SetActive(true);
    return object;
}

engine::Object* PetCompanion::SpawnWild(engine::World& world, int matchId, engine::Vec3 position, int kindIndex) {
    net::NetworkServer& server = net::NetworkContext::Of(world).Server();
    if (!server.IsActive()) return nullptr;
    engine::Object& object = CreateObject(world, position);
    auto* pet = object.Get<PetCompanion>();
    pet->matchId = matchId;
    const int kindNumber = std::clamp(kindIndex, 0, KindCount - 1);
    const PetKind& petKind = Kinds[static_cast<std::size_t>(kindNumber)];
    pet->kind = static_cast<std::uint8_t>(kindNumber);
    pet->homePos = position.XY();
    pet->fleesLeft = static_cast<std::uint8_t>(petKind.shyness);
    // Kind, home and flights are set before Spawn, so the pet is announced with its final values.
    server.Spawn(object);
    engine::log::Info("match", "[Pets] Match {0}: wildes Haustier ({1}) bei {2}/{3}", matchId, petKind.sheet,
                      engine::Format::OneDecimal(position.x), engine::Format::OneDecimal(position.y));
    return &object;
}

void PetCompanion::RegisterClientSpawner(engine::World& world) {
    // A new registration replaces the one before.
    net::NetworkContext::Of(world).Client().RegisterSpawnHandler(
        AssetId,
        [&world](const net::SpawnMessage& message) -> engine::Object* {
            return &CreateObject(world, {message.x, message.y, message.z});
        },
        [&world](engine::Object& object) { world.Destroy(object); });
}

// ---- Owners and abilities ----

std::vector<PetCompanion*> PetCompanion::All(const engine::World& world) {
    std::vector<PetCompanion*> live;
    if (const auto* registry = world.FindService<PetRegistry>()) {
        for (const engine::Handle<PetCompanion>& pet : registry->pets) {
            if (PetCompanion* found = pet.Get(); found && !found->IsDestroyed()) live.push_back(found);
        }
    }
    return live;
}

int PetCompanion::OwnedKind(const engine::World& world, std::uint32_t playerNetId) {
    // Wild pets carry owner id 0, so without this test id 0 would be given the kind of the first
    // wild pet.
    if (playerNetId == 0) return NoPet;
    for (const PetCompanion* pet : All(world)) {
        if (pet->ownerNetId.Get() == playerNetId) return pet->kind.Get();
    }
    return NoPet;
}

PetCompanion::Ability PetCompanion::AbilityOf(int kindIndex) {
    return static_cast<Ability>(std::clamp(kindIndex, 0, KindCount - 1));
}

std::string PetCompanion::AbilityText(int kindIndex) {
    if (kindIndex < 0 || kindIndex >= KindCount) return {};
    return std::string(AbilityTexts[static_cast<std::size_t>(AbilityOf(kindIndex))]);
}

bool PetCompanion::HasAbility(const engine::World& world, std::uint32_t playerNetId, Ability ability) {
    const int owned = OwnedKind(world, playerNetId);
    // The sign test comes first because AbilityOf clamps: a player without a pet would otherwise
    // seem to have the first ability.
    return owned >= 0 && AbilityOf(owned) == ability;
}

// Chances are 35% for 5002, 20% each for 5003 and 5004, and the remaining 25% shared evenly by the
// five rare ids, 5% each.
int PetCompanion::PickTreasure(engine::World& world) {
    static constexpr std::array<int, 5> Rare{2002, 3002, 7002, 10001, 1002};
    const float draw = world.random.Value01Exclusive();
    if (draw < 0.35f) return 5002;
    if (draw < 0.55f) return 5003;
    if (draw < 0.75f) return 5004;
    return Rare[static_cast<std::size_t>(world.random.RangeExclusive(0, static_cast<int>(Rare.size())))];
}

// Expects a hit already dealt: a target that died or took no damage doesn't use up the ember.
void PetCompanion::OnOwnerDealtDamage(net::NetworkIdentity* attacker, Health* target, int dealt) {
    if (!attacker || !target || dealt <= 0 || !target->IsAlive()) return;
    engine::World& world = target->GetWorld();
    for (PetCompanion* pet : All(world)) {
        if (pet->ownerNetId.Get() != attacker->NetId() || AbilityOf(pet->kind.Get()) != Ability::Ember) continue;
        if (pet->ServerClock() < pet->emberReadyAt) return;
        pet->emberReadyAt = pet->ServerClock() + EmberPause;
        target->ApplyEffect(WeaponEffect::Burn, EmberBurn, attacker, dealt);
        pet->RpcAbilityFx(target->GetObject().Position().XY(), 1);
        return;
    }
}

// ---- Server rules ----

float PetCompanion::ServerClock() const { return static_cast<float>(GetWorld().GetTime().time); }

void PetCompanion::Update() {
    if (!IsServerActive()) return;
    if (IsWild()) {
        CheckFlee();
        return;
    }
    engine::Object* owner = ServerObject(GetWorld(), ownerNetId.Get());
    auto* identity = owner ? owner->Get<net::NetworkIdentity>() : nullptr;
    if (!identity) {
        // The owner's player object is gone: wild again where it was tamed or last fled to.
        Release();
        return;
    }
    ServerStep(*identity);
}

void PetCompanion::ServerStep(net::NetworkIdentity& owner) {
    engine::Object& ownerObject = owner.GetObject();
    Health* health = ownerObject.Get<Health>();
    // Death moves the home to where the owner fell, so the pet can be tamed again there; it is
    // tested ahead of the match, whose branch leaves the home alone.
    if (health && !health->IsAlive()) {
        homePos = ownerObject.Position().XY();
        Release();
        return;
    }
    const auto* record = ownerObject.Get<LobbyPlayer>();
    if (record && record->currentMatchId.Get() != matchId) {
        // The owner left for the lobby (and stands there already): the pet stays in its arena
        // where it was tamed, as after a dropped connection, so a player of the match can tame it.
        Release();
        return;
    }
    TrackOwnerFacing(ownerObject.Position().XY());
    UpdateAbility(owner, health);
}

void PetCompanion::Release() {
    ownerNetId = 0;
    // Makes the next owner's first position a fresh start; compared with the previous owner's it
    // would give a false turn.
    serverOwnerSeen = false;
}

void PetCompanion::TrackOwnerFacing(engine::Vec2 ownerPosition) {
    // Each position is compared with the last one: x from 1.000 to 1.001 keeps the heading, to
    // 0.990 turns it to -1. The first sighting has nothing to compare and keeps it as well.
    if (serverOwnerSeen && std::abs(ownerPosition.x - serverLastOwnerPos.x) > FacingDeadZone)
        serverOwnerFacing = ownerPosition.x >= serverLastOwnerPos.x ? 1.0f : -1.0f;
    serverLastOwnerPos = ownerPosition;
    serverOwnerSeen = true;
}

void PetCompanion::CheckFlee() {
    if (!ServerGuard("PetCompanion.CheckFlee")) return;
    if (fleesLeft.Get() == 0 || ServerClock() < nextFleeTime) return;
    // One flight per check: the first living player of this match within FleeTrigger of the home
    // causes it.
    for (Player* player : Player::ActivePlayers(GetWorld())) {
        const Health* health = player->Health();
        const auto* record = player->GetObject().Get<LobbyPlayer>();
        if (!health || !health->IsAlive() || !record || record->currentMatchId.Get() != matchId) continue;
        const engine::Vec2 at = player->GetObject().Position().XY();
        if (engine::Vec2::Distance(at, homePos.Get()) > FleeTrigger) continue;
        Flee(at);
        return;
    }
}

void PetCompanion::Flee(engine::Vec2 from) {
    if (!ServerGuard("PetCompanion.Flee")) return;
    // Repeated here because CmdTame calls Flee directly. During the pause such a request does
    // nothing at all, neither flight nor taming.
    if (fleesLeft.Get() == 0 || ServerClock() < nextFleeTime) return;
    engine::World& world = GetWorld();
    // Pause and flight are spent before a spot is sought, so a flight that finds none still counts
    // and the pet becomes tameable in the end.
    nextFleeTime = ServerClock() + FleePause;
    fleesLeft = static_cast<std::uint8_t>(fleesLeft.Get() - 1);
    const engine::Vec2 home = homePos.Get();
    engine::Vec2 direction = home - from;
    // A player within 0.01 units of the home gives no usable direction, so a random one stands in.
    if (direction.SqrLength() < 0.0001f) direction = world.random.InsideUnitCircle();
    direction = direction.Normalized();
    const float distance = world.random.Range(FleeNearest, FleeFarthest);
    GameManager* manager = GameManager::Instance(world);
    // Takes the first spot the manager accepts, straight away from the player before any detour.
    // With home {0, 0}, a player at {-1, 0} and distance 3, it tries {3, 0}, then {2.46, 1.72}.
    // Without a manager the first one is taken unchecked.
    for (const float degrees : FleeDetours) {
        const engine::Vec2 candidate = home + Turned(direction, degrees) * distance;
        if (manager && !manager->IsValidPetSpot(matchId, candidate)) continue;
        homePos = candidate;
        RpcFlee(home);
        return;
    }
    RpcFlee(home);
}

void PetCompanion::UpdateAbility(net::NetworkIdentity& owner, Health* ownerHealth) {
    if (!ServerGuard("PetCompanion.UpdateAbility")) return;
    if (!ownerHealth || !ownerHealth->IsAlive()) return;
    // The timer runs down by frame time and each case sets the next pause, whether or not it
    // achieved anything.
    abilityTimer -= GetWorld().GetTime().deltaTime;
    if (abilityTimer > 0.0f) return;
    engine::World& world = GetWorld();
    const bool isHurt = ownerHealth->CurrentHealth() < ownerHealth->maxHealth.Get();
    switch (AbilityOf(kind.Get())) {
        case Ability::Fireball:
            abilityTimer = 6.0f;
            BreatheFire(owner);
            break;
        case Ability::Warmth:
            abilityTimer = 3.0f;
            // Needs more than 4 seconds since the last damage; otherwise this turn is lost and the
            // next comes 3 seconds later.
            if (ServerClock() - ownerHealth->LastDamageTime() > WarmthAfterDamage && isHurt) ownerHealth->Heal(1);
            break;
        case Ability::Regen:
            abilityTimer = 8.0f;
            if (isHurt) ownerHealth->Heal(5);
            break;
        case Ability::Scavenge: {
            abilityTimer = 25.0f;
            // Nothing is found in 40% of the turns. The rest split in two draws: 65% give 5001,
            // 70% of what remains 5002 and the others 5003, so per turn 39%, 14.7% and 6.3%.
            if (world.random.Value01Exclusive() >= 0.6f) break;
            int item = 5003;
            if (world.random.Value01Exclusive() < 0.65f) item = 5001;
            else if (world.random.Value01Exclusive() < 0.7f) item = 5002;
            FindItem(owner, item);
            break;
        }
        case Ability::Treasure:
            abilityTimer = 15.0f;
            FindItem(owner, PickTreasure(world));
            break;
        default: abilityTimer = 5.0f; break;
    }
}

void PetCompanion::BreatheFire(net::NetworkIdentity& owner) {
    if (!ServerGuard("PetCompanion.BreatheFire")) return;
    engine::Object& ownerObject = owner.GetObject();
    const engine::Vec2 from = ownerObject.Position().XY();
    const bool ownerHasRecord = ownerObject.Get<LobbyPlayer>() != nullptr;
    Health* best = nullptr;
    // Starting at BreathRange makes one comparison serve as range limit and nearest search; a
    // target at exactly that range is left out.
    float bestDistance = BreathRange;
    for (Health* health : GetWorld().FindAll<Health>()) {
        if (!health || health->IsDestroyed() || !health->IsAlive() || &health->GetObject() == &ownerObject) continue;
        const engine::Object& object = health->GetObject();
        const float distance = engine::Vec2::Distance(object.Position().XY(), from);
        if (distance >= bestDistance) continue;
        bool isTarget = false;
        if (const auto* monster = object.Get<Monster>()) {
            isTarget = monster->matchId.Get() == matchId;
        } else if (const auto* record = object.Get<LobbyPlayer>()) {
            // Another player is a target only in the same match and outside the owner's team;
            // without a lobby record the owner can't hit players.
            isTarget = record->currentMatchId.Get() == matchId && ownerHasRecord && !AreTeamMates(ownerObject, object);
        }
        if (!isTarget) continue;
        best = health;
        bestDistance = distance;
    }
    if (!best) {
        // Overrides the 6 seconds UpdateAbility set just before the call, so the pet looks again
        // after one second. Setting that timer after the call would undo this.
        abilityTimer = BreathRetry;
        return;
    }
    const engine::Vec2 start = FireballStart(owner);
    const engine::Vec3 target = best->GetObject().Position();
    // Sent before the damage is worked out, so clients are told of the fireball even when the hit
    // deals nothing; burning needs actual damage.
    RpcFireball({start.x, start.y, 0.0f}, {target.x, target.y + TargetRaise, target.z});
    const int dealt = best->TakeDamage(BreathDamage, &owner, false, true);
    if (dealt > 0) best->ApplyEffect(WeaponEffect::Burn, BreathBurn, &owner, dealt);
}

// The server keeps the pet where it was spawned; the breath leaves from where every client draws
// it: behind the owner by his heading, at flying height.
engine::Vec2 PetCompanion::FireballStart(const net::NetworkIdentity& owner) const {
    const engine::Vec2 at = owner.GetObject().Position().XY();
    return {at.x - FollowBehind * serverOwnerFacing, at.y + FollowRaise + FireballRaise};
}

void PetCompanion::FindItem(net::NetworkIdentity& owner, int itemId) {
    if (!ServerGuard("PetCompanion.FindItem")) return;
    auto* dropper = owner.GetObject().Get<NetworkItemDropper>();
    if (!dropper) return;
    const float x = GetWorld().random.Value01Exclusive() < 0.5f ? -FindOffsetX : FindOffsetX;
    const engine::Vec2 offset{x, FindOffsetY};
    dropper->SpawnDroppedItem(itemId, 1, offset, false);
    RpcAbilityFx(owner.GetObject().Position().XY() + offset, 0);
}

// ---- Taming ----

bool PetCompanion::TryTameAt(engine::World& world, engine::Vec2 playerPosition, engine::Vec2 mouseWorld) {
    constexpr float BodyReach = 0.9f;
    constexpr float GroundReach = 0.6f;
    constexpr float BodyRaise = 0.25f;
    // Takes the first hit in registry order, not the nearest. True means a request was sent; the
    // server may still refuse it.
    for (PetCompanion* pet : All(world)) {
        if (!pet->IsWild() || !pet->IsDrawn()) continue;
        const engine::Vec2 ground = pet->GroundPosition();
        if (engine::Vec2::Distance(ground, playerPosition) > TameRangeClient) continue;
        const engine::Vec2 body = pet->BodyPosition() + engine::Vec2{0.0f, BodyRaise};
        // Two circles count: 0.9 around a point slightly above the drawn body, and 0.6 around the
        // ground below, so a flying pet can be clicked at either.
        const bool isHit = engine::Vec2::Distance(mouseWorld, body) <= BodyReach ||
                           engine::Vec2::Distance(mouseWorld, ground) <= GroundReach;
        if (!isHit) continue;
        pet->CmdTame();
        return true;
    }
    return false;
}

// Every request that does not qualify is dropped without a word.
void PetCompanion::CmdTame() {
    if (ForwardCommand<&PetCompanion::CmdTame>()) return;
    net::NetworkConnection* sender = CommandSender();
    if (!sender || !IsWild()) return;
    net::NetworkIdentity* own = sender->identity.Get();
    if (!own) return;
    engine::Object& player = own->GetObject();
    const auto* record = player.Get<LobbyPlayer>();
    if (!record || record->currentMatchId.Get() != matchId) return;
    const Health* health = player.Get<Health>();
    if (!health || !health->IsAlive()) return;
    const engine::Vec2 at = player.Position().XY();
    // Measured to homePos because the pet object stays where it was spawned on the server, even
    // after a flight.
    if (engine::Vec2::Distance(at, homePos.Get()) > TameRangeServer) return;
    // A shy pet spends a flight instead of being tamed: with 2 left, two requests spaced by the
    // pause drive it off and a third can tame it.
    if (fleesLeft.Get() > 0) {
        Flee(at);
        return;
    }
    // One pet per player. The test sits after the flight, so a player who already has a pet can
    // still scare others away.
    if (OwnedKind(GetWorld(), own->NetId()) != NoPet) return;
    ownerNetId = own->NetId();
}

int PetCompanion::LastLocalPetKind(const engine::World& world) {
    const LocalPetMemory* memory = world.FindService<LocalPetMemory>();
    return memory ? memory->lastKind : NoPet;
}

void PetCompanion::SetLastLocalPetKind(engine::World& world, int kind) { world.Service<LocalPetMemory>().lastKind = kind; }

}  // namespace game
