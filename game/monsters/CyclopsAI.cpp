/*
 * Runs the cyclops on the server and shows its stomps on clients. Update chooses the target;
 * FixedUpdate applies knockback, then either counts a wind-up down or decides whether to stomp,
 * leap or walk. Both attacks fix `stompCenter` when they begin, send a warning and end in Stomp,
 * which deals the damage and starts the cooldown. A guardian also has a quarry and a time limit on
 * its anger, set by MakeGuardian, which must run before OnStartServer for its health and
 * experience to count.
 */
#include "game/monsters/CyclopsAI.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/math/Color.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/PhysicsWorld.hpp"

#include "net/core/NetworkServer.hpp"

#include "game/audio/GameAudio.hpp"
#include "game/combat/CameraShake.hpp"
#include "game/combat/CombatFX.hpp"
#include "game/combat/Health.hpp"
#include "game/drop_loot/LootKit.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/match/ArenaCamp.hpp"
#include "game/monsters/StompWarning.hpp"
#include "game/player/Player.hpp"
#include "game/player/PlayerMove.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace game {
namespace {

// The cyclops slides only 0.3 of a knockback step, so a push of 1 unit moves it 0.3.
constexpr float KnockbackShare = 0.3f;
constexpr float StandDistance = 0.9f;
constexpr float SpotStep = 0.5f;
constexpr int SpotCandidates = 4;
// A squared length: players within 0.01 units of the stomp's centre have no usable direction away
// from it.
constexpr float MinPushSquared = 1e-4f;
constexpr int DustPuffs = 10;
constexpr float DustRing = 0.8f;
constexpr int CentrePuff = 4;
constexpr float ShakeMargin = 4.0f;
constexpr engine::Color DustColor{0.78431374f, 0.6901961f, 0.5411765f, 1.0f};

engine::Vec2 PositionOf(const Player& player) { return player.GetObject().Position().XY(); }

}  // namespace

CyclopsAI::CyclopsAI() {
    RegisterRpc<&CyclopsAI::RpcWarn>("RpcWarn");
    RegisterRpc<&CyclopsAI::RpcStomp>("RpcStomp");
}

void CyclopsAI::Awake() {
    MonsterBrain::Awake();
    collider = GetObject().Get<engine::Collider>();
    box = GetObject().Get<engine::BoxCollider>();
}

void CyclopsAI::Start() {
    if (!box) return;
    // Size and offset grow by the same factor, so the box scales about the object's origin and
    // keeps its proportions.
    box->SetSize(box->Size() * ColliderGrowth);
    box->SetOffset(box->Offset() * ColliderGrowth);
}

void CyclopsAI::OnStartServer() {
    const bool isElite = monster && monster->isElite.Get();
    if (ownHealth) {
        const float base = maxHealth * (isGuardian.Get() ? GuardianHealth : 1.0f);
        const float boss = monster ? monster->BossHealthFactor() : 1.0f;
        // The factors multiply: with the default 300, a guardian that is not elite gets 300 * 0.8
        // = 240 times the boss factor. Health is refilled afterwards so that it starts at the new
        // maximum.
        ownHealth->maxHealth = (isElite ? Monster::EliteHealth : 1.0f) * base * boss;
        ownHealth->RestoreFullHealth();
    }
    // Elite wins over guardian, so an elite guardian is worth 360, not 180.
    if (monster) monster->experience = isElite ? EliteExperience : (isGuardian.Get() ? GuardianExperience : Experience);
}

// World time, used for the anger limit only. `windupStart` and `leapStart` hold network time, so
// the two must not be compared.
double CyclopsAI::ServerClock() const { return GetWorld().GetTime().time; }

void CyclopsAI::MakeGuardian(Player* prey) {
    if (!ServerGuard("CyclopsAI.MakeGuardian")) return;
    isGuardian = true;
    steering.ignoresStartOverlaps = true;
    quarry = prey;
    // The rise is added because the cyclops is frozen during it and would otherwise lose part of
    // its 45 seconds of anger.
    angryUntil = ServerClock() + static_cast<double>(Monster::RiseDuration + GuardianAnger);
}

bool CyclopsAI::Angry() const { return isGuardian.Get() && ServerClock() < angryUntil; }

// Checked afresh on every call and never clears the quarry, so a player who leaves shelter is
// hunted again while the anger lasts. The quarry must be alive and in the monster's match; without
// a monster there is no match to compare.
bool CyclopsAI::QuarryValid() const {
    if (!Angry() || !monster) return false;
    const Player* prey = quarry.Get();
    if (!prey || !prey->Health() || !prey->Health()->IsAlive()) return false;
    const auto* record = prey->GetObject().Get<LobbyPlayer>();
    if (!record || record->currentMatchId.Get() != monster->matchId.Get()) return false;
    return !ArenaCamp::IsSheltered(GetWorld(), PositionOf(*prey), record->currentMatchId.Get());
}

// A valid quarry is chased at any distance. The aggro range limits only the search for another
// player.
Player* CyclopsAI::FindTarget() const {
    if (QuarryValid()) return quarry.Get();
    return Monster::NearestTarget(GetWorld(), Position(), MatchId(), aggroRange);
}

void CyclopsAI::Update() {
    if (!IsServerActive() || IsDead()) return;
    if (IsRising()) {
        Freeze();
        return;
    }
    Player* found = FindTarget();
    // Compares with the old target, so it must come before the assignment. Going from no target to
    // one alerts; switching between players does not.
    if (found && !target.Get()) Alert();
    target = found;
}

void CyclopsAI::FixedUpdate() {
    if (!IsServerActive() || IsDead()) return;
    if (IsRising()) {
        Freeze();
        return;
    }
    const float dt = GetWorld().GetTime().fixedDeltaTime;
    if (monster) {
        // Knockback is ticked during a wind-up too, but its movement is dropped then, so a push
        // cannot shift a stomp that has been announced.
        const Monster::KnockbackStep push = monster->TickKnockback(dt);
        if (push.busy && !winding) steering.Slide(push.delta * KnockbackShare);
    }
    // A wind-up ends the step here, so neither cooldown runs during it. With the defaults,
    // standing stomps start at least 2.6 + 0.95 = 3.55 seconds apart.
    if (winding) {
        windTimer -= dt;
        if (leaping && windTimer <= LeapAir) {
            // The factor 2 is 1 / LeapAir, so the two must change together. With 0.5 seconds left
            // k is 0, with 0.25 it is 0.5, and at 0 the cyclops is at the landing spot.
            const float k = 1.0f - std::clamp(2.0f * windTimer, 0.0f, 1.0f);
            PlaceAt(leapFrom + (stompCenter - leapFrom) * k);
        }
        if (windTimer <= 0.0f) Stomp();
        return;
    }
    cooldown -= dt;
    leapCooldown -= dt;
    Player* prey = target.Get();
    if (!prey) return;
    const engine::Vec2 at = Position();
    const engine::Vec2 to = PositionOf(*prey) - at;
    const float distance = to.Length();
    // A stomp in reach comes before a leap. With the defaults, an angry guardian walks when its
    // prey is between 1.7 and 2.5 units away, too far to stomp and too near to leap.
    if (distance <= triggerRange && cooldown <= 0.0f) {
        BeginWindup(at);
    } else if (Angry() && distance >= LeapMinDist && distance <= LeapMaxDist && leapCooldown <= 0.0f) {
        BeginLeap(at, PositionOf(*prey));
    } else if (distance > StandDistance) {
        // While angry, slowing still works but a multiplier above 1 adds nothing: 0.5 gives 0.925,
        // and 2 still gives 1.85.
        const float speed = Angry() ? std::min(SpeedMul(), 1.0f) * GuardianSpeed : moveSpeed * SpeedMul();
        steering.Slide(MonsterSteering::UnitOrZero(to) * (speed * dt));
    }
}

void CyclopsAI::BeginWindup(engine::Vec2 at) {
    winding = true;
    windTimer = windup;
    stompCenter = at;
    windupStart = Network().Server().Time();
    RpcWarn(stompCenter, stompRadius, windup);
}

void CyclopsAI::BeginLeap(engine::Vec2 at, engine::Vec2 preyAt) {
    winding = true;
    leaping = true;
    leapCooldown = LeapCooldown;
    // The cyclops stays on the ground for 0.75 seconds and flies for 0.5. The landing spot is
    // chosen now, so the prey has 1.25 seconds to get out of it.
    windTimer = LeapWindup + LeapAir;
    leapFrom = at;
    stompCenter = LandingSpot(preyAt);
    leapStart = Network().Server().Time();
    RpcWarn(stompCenter, stompRadius, LeapWindup + LeapAir);
}

engine::Vec2 CyclopsAI::LandingSpot(engine::Vec2 p) const {
    const engine::Vec2 back = MonsterSteering::UnitOrZero(Position() - p);
    const engine::Vec2 size = collider ? collider->Bounds().Size() : engine::Vec2{1.0f, 1.0f};
    auto& physics = engine::PhysicsWorld::Of(GetWorld());
    // Only these two layers can block a landing; players and monsters on other layers do not.
    const engine::LayerMask ground = physics.MaskOf({"World", "Chests"});
    const engine::Object& self = GetObject();
    for (int i = 0; i < SpotCandidates; ++i) {
        // Tries 0, 0.5, 1.0 and 1.5 units back from `p`. If `p` is the cyclops's own position,
        // `back` is zero and the candidates are all the same point.
        const engine::Vec2 candidate = p + back * (SpotStep * static_cast<float>(i));
        const auto overlaps = physics.OverlapBox(candidate, size, 0.0f, ground);
        const bool isFree = std::ranges::all_of(overlaps, [&self](const engine::Collider* other) {
            const engine::Object& owner = other->GetObject();
            return other->IsTrigger() || &owner == &self || owner.IsChildOf(self);
        });
        if (isFree) return candidate;
    }
    return p;
}

bool CyclopsAI::IsInsideStomp(engine::Vec2 center, engine::Vec2 point) const {
    const float dx = point.x - center.x;
    // Dividing by 0.75 flattens the circle: with radius 1.9 the ellipse reaches 1.425 up and down.
    // A point 1.5 to the side is inside, while one 1.5 above counts as 2.0 and is outside.
    const float dy = (point.y - center.y) / StompHeightRatio;
    return std::sqrt(dx * dx + dy * dy) <= stompRadius;
}

void CyclopsAI::Stomp() {
    if (!ServerGuard("CyclopsAI.Stomp")) return;
    winding = false;
    if (leaping) {
        leaping = false;
        // Stomp is public and may be called in mid-leap, so it sets the landing position itself.
        PlaceAt(stompCenter);
    }
    cooldown = stompCooldown;
    const int damage = ScaledDamage(stompDamage);
    for (Player* player : Player::ActivePlayers(GetWorld())) {
        if (!player || !player->Health() || !player->Health()->IsAlive()) continue;
        const auto* record = player->GetObject().Get<LobbyPlayer>();
        // Players without a lobby record are skipped. The match test applies only when there is a
        // monster to compare with.
        if (!record || (monster && record->currentMatchId.Get() != monster->matchId.Get())) continue;
        if (IsInsideStomp(stompCenter, PositionOf(*player))) StompPlayer(*player, damage);
    }
    RpcStomp(stompCenter, stompRadius);
}

void CyclopsAI::StompPlayer(Player& player, int damage) {
    Health& health = *player.Health();
    // Only a player who took damage and survived it is hurled away.
    if (Hurt(health, damage) < 1 || !health.IsAlive()) return;
    auto* move = player.GetObject().Get<PlayerMove>();
    if (!move) return;
    const engine::Vec2 away = PositionOf(player) - stompCenter;
    const engine::Vec2 direction = away.SqrLength() <= MinPushSquared
                                       ? MonsterSteering::RandomDirection(GetWorld().random)
                                       : MonsterSteering::UnitOrZero(away);
    move->Knockback(direction * StompPush);
}

void CyclopsAI::RpcWarn(engine::Vec2 center, float radius, float duration) {
    // When ForwardRpc takes the call, this side shows nothing itself.
    if (ForwardRpc<&CyclopsAI::RpcWarn>(center, radius, duration)) return;
    if (LootKit::Headless(GetWorld())) return;
    StompWarning::Show(GetWorld(), center, radius, duration);
    GameAudio::PlayAt(GetWorld(), "cyclops_growl", {center.x, center.y, 0.0f}, 0.7f, 0.05f);
}

void CyclopsAI::RpcStomp(engine::Vec2 center, float radius) {
    if (ForwardRpc<&CyclopsAI::RpcStomp>(center, radius)) return;
    engine::World& world = GetWorld();
    if (LootKit::Headless(world)) return;
    // Ten puffs, 36 degrees apart, trace the stomp's ellipse at 0.8 of its size: for radius 1.9
    // that is 1.52 sideways and 1.14 up and down.
    for (int i = 0; i < DustPuffs; ++i) {
        const float angle = static_cast<float>(i) / static_cast<float>(DustPuffs) * 2.0f * std::numbers::pi_v<float>;
        const engine::Vec2 offset{std::cos(angle) * radius * DustRing,
                                  std::sin(angle) * StompHeightRatio * radius * DustRing};
        CombatFX::Puff(world, center + offset, 1, DustColor);
    }
    CombatFX::Puff(world, center, CentrePuff, DustColor);
    GameAudio::PlayAt(world, "cyclops_stomp", {center.x, center.y, 0.0f}, 0.85f, 0.05f);
    const Player* local = Player::LocalPlayer(world);
    // The shake uses a plain circle, not the ellipse: with radius 1.9, a local player less than
    // 5.9 units away feels it, hurt or not.
    if (!local || (PositionOf(*local) - center).Length() >= radius + ShakeMargin) return;
    if (CameraShake* shake = CameraShake::Find(world)) shake->Shake(1.2f, 0.25f);
}

}  // namespace game
