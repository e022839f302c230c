/*
 * Moves a slime in hops on the server. Update chooses the target, FixedUpdate runs down the hop
 * and pause timers and moves the body through the steering, and Land deals damage when a hop ends.
 * The flags small and treasure select size, health, reach, damage and reward, and should be set
 * before OnStartServer reads them. At death a big slime splits into two small ones, while a
 * treasure slime pays out a reward, or escapes if it outlives its timer.
 */
#include "game/monsters/SlimeAI.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/math/Color.hpp"
#include "engine/math/Random.hpp"
#include "engine/physics/BoxCollider.hpp"

#include "net/core/NetworkServer.hpp"

#include "game/audio/GameAudio.hpp"
#include "game/combat/CombatFX.hpp"
#include "game/combat/Health.hpp"
#include "game/crafting/Crafting.hpp"
#include "game/drop_loot/LootKit.hpp"
#include "game/match/GameManager.hpp"
#include "game/match/MatchManager.hpp"
#include "game/player/Player.hpp"

#include <algorithm>

namespace game {
namespace {

// Lower bound of the divisor in BeginHop: however slow the slime is, its pause grows to at most 1
// / 0.3, about 3.3 times, and a speed of zero cannot divide.
constexpr float MinChaseSpeed = 0.3f;
constexpr float TreasureScatter = 0.6f;
constexpr float TreasureRest = 0.12f;
constexpr float SplitPush = 4.0f;
constexpr float SplitStun = 0.25f;
constexpr float SplitJitter = 0.15f;
constexpr int SplitPuffs = 6;
constexpr int EscapePuffs = 10;
constexpr engine::Color SplitColor{140.0f / 255.0f, 208.0f / 255.0f, 232.0f / 255.0f, 1.0f};
constexpr engine::Color EscapeColor{242.0f / 255.0f, 196.0f / 255.0f, 90.0f / 255.0f, 1.0f};

engine::Vec2 PositionOf(const Player& player) { return player.GetObject().Position().XY(); }

}  // namespace

SlimeAI::SlimeAI() {
    RegisterRpc<&SlimeAI::RpcSplit>("RpcSplit");
    RegisterRpc<&SlimeAI::RpcEscape>("RpcEscape");
}

void SlimeAI::Awake() {
    MonsterBrain::Awake();
    steering.passesPlayers = true;
    box = GetObject().Get<engine::BoxCollider>();
    if (box) {
        // Remembered unscaled, so that ApplySize can run repeatedly without the factors piling up.
        baseBoxSize = box->Size();
        baseBoxOffset = box->Offset();
    }
}

void SlimeAI::OnStartServer() {
    const bool isElite = monster && monster->isElite.Get();
    if (ownHealth) {
        // Treasure is tested before small because MakeTreasure sets both flags.
        const float base = treasure.Get() ? TreasureHealth : (small.Get() ? smallHealth : bigHealth);
        const float boss = monster ? monster->BossHealthFactor() : 1.0f;
        ownHealth->maxHealth = (isElite ? Monster::EliteHealth : 1.0f) * base * boss;
        // Comes after the new maximum, since it fills health up to it.
        ownHealth->RestoreFullHealth();
        ownHealth->OnDiedServer.Subscribe(this, [this] { HandleDiedServer(); });
    }
    if (monster) {
        const std::int32_t worth = small.Get() ? SmallExperience : BigExperience;
        // The elite factor of 4 applies to ordinary slimes only; a treasure slime's experience is
        // fixed.
        monster->experience = treasure.Get() ? TreasureExperience : worth * (isElite ? 4 : 1);
    }
    ApplySize();
    // A random first pause keeps slimes that appear together from hopping in step.
    pauseTimer = GetWorld().random.Range(0.2f, 1.0f);
}

void SlimeAI::OnStartClient() { ApplySize(); }

void SlimeAI::OnSmallChanged(bool, bool) { ApplySize(); }

// Belongs before the spawn, as in Split: a later call still resizes the slime, but health and
// experience were already set in OnStartServer.
void SlimeAI::MakeSmall() {
    if (!ServerGuard("SlimeAI.MakeSmall")) return;
    small = true;
    ApplySize();
}

void SlimeAI::MakeTreasure() {
    if (!ServerGuard("SlimeAI.MakeTreasure")) return;
    treasure = true;
    small = true;
    ApplySize();
}

// Runs from several places, sometimes with an unchanged flag, so listeners of SizeChanged have to
// accept repeated calls with the same value.
void SlimeAI::ApplySize() {
    if (box) {
        const float factor = small.Get() ? 1.0f : BigSize;
        box->SetSize(baseBoxSize * factor);
        box->SetOffset(baseBoxOffset * factor);
    }
    SizeChanged.Invoke(small.Get());
}

Player* SlimeAI::FindTarget(float range) const {
    return Monster::NearestTarget(GetWorld(), Position(), MatchId(), range <= 0.0f ? aggroRange : range);
}

void SlimeAI::Update() {
    if (!IsServerActive() || IsDead()) return;
    if (IsRising()) {
        Freeze();
        return;
    }
    if (treasure.Get()) {
        // Counts only once the slime has finished rising, because the check above returns first.
        treasureTimer += GetWorld().GetTime().deltaTime;
        if (treasureTimer >= TreasureLifetime) {
            Escape();
            return;
        }
        target = FindTarget(TreasureFleeRange);
        return;
    }
    Player* found = FindTarget(aggroRange);
    // Alerts on the change from no target to some target; switching between players stays silent.
    if (found && !wasChasing) Alert();
    target = found;
    wasChasing = found != nullptr;
}

void SlimeAI::FixedUpdate() {
    if (!IsServerActive() || IsDead()) return;
    if (IsRising()) {
        Freeze();
        return;
    }
    const float dt = GetWorld().GetTime().fixedDeltaTime;
    if (monster) {
        // Knockback takes over the whole step and both timers stand still. A stun also cancels the
        // hop in progress; without one the hop continues afterwards with its remaining time.
        if (const Monster::KnockbackStep push = monster->TickKnockback(dt); push.busy) {
            steering.Slide(push.delta);
            if (push.stunned) hopTimer = 0.0f;
            return;
        }
    }
    if (hopTimer > 0.0f) {
        hopTimer -= dt;
        // Spreads the hop evenly over its duration: a distance of 1.0 in 0.5 seconds at a step of
        // 0.02 moves 0.04 per step.
        steering.Slide(hopDir * (HopDistance() * SpeedMul() / hopDuration * dt));
        if (hopTimer <= 0.0f) Land();
        return;
    }
    // Set together with hopTimer but counted down only on the ground, so the full pause follows
    // the landing.
    pauseTimer -= dt;
    if (pauseTimer > 0.0f) return;
    BeginHop();
}

float SlimeAI::HopDistance() const {
    if (treasure.Get()) return TreasureHopDistance;
    return small.Get() ? smallHopDistance : bigHopDistance;
}

void SlimeAI::BeginHop() {
    engine::Random& random = GetWorld().random;
    Player* prey = target.Get();
    if (treasure.Get()) {
        const engine::Vec2 away = prey ? Position() - PositionOf(*prey) : random.InsideUnitCircle();
        // The scatter is at most 0.6 long against a unit vector, so it bends the flight from a
        // player by no more than about 37 degrees.
        hopDir = MonsterSteering::UnitOrZero(MonsterSteering::UnitOrZero(away) +
                                             random.InsideUnitCircle() * TreasureScatter);
        pauseTimer = prey ? TreasureRest : random.Range(0.5f, 1.1f);
        // Marks the hit as already spent, which makes Land return before any damage: treasure
        // slimes are harmless.
        hitThisHop = true;
    } else if (prey) {
        hopDir = MonsterSteering::UnitOrZero(PositionOf(*prey) - Position());
        pauseTimer = (small.Get() ? smallHopPause : bigHopPause) / std::max(SpeedMul(), MinChaseSpeed);
        hitThisHop = false;
    } else {
        hopDir = MonsterSteering::UnitOrZero(random.InsideUnitCircle());
        pauseTimer = random.Range(1.2f, 2.4f);
        hitThisHop = false;
    }
    hopTimer = hopDuration;
    hopStartTime = Network().Server().Time();
}

void SlimeAI::Land() {
    if (!ServerGuard("SlimeAI.Land")) return;
    Player* prey = target.Get();
    // The target is the one Update holds at landing, which may not be the player the hop was aimed
    // at.
    if (!prey || hitThisHop) return;
    Health* health = prey->Health();
    if (!health || !health->IsAlive()) return;
    const float reach = contactRange * (small.Get() ? 1.0f : BigReach);
    if ((Position() - PositionOf(*prey)).Length() > reach) return;
    hitThisHop = true;
    Hurt(*health, ScaledDamage(small.Get() ? smallDamage : bigDamage));
}

void SlimeAI::HandleDiedServer() {
    if (!ServerGuard("SlimeAI.HandleDiedServer")) return;
    // Handled first and left with a return, so a treasure slime pays its reward and never reaches
    // the split.
    if (treasure.Get()) {
        GameManager* manager = GameManager::Instance(GetWorld());
        if (manager && monster) manager->SpawnBonusChest(MatchId(), GetObject().Position(), false);
        Crafting::SpawnItem(GetWorld(), Crafting::SlimeGel, TreasureGel, GetObject().Position(), MatchId());
        if (MatchManager* matches = MatchManager::Instance(GetWorld())) matches->AnnounceToMatch(MatchId(), CaughtText);
        return;
    }
    if (!small.Get()) Split();
}

void SlimeAI::Split() {
    GameManager* manager = GameManager::Instance(GetWorld());
    if (!manager || manager->slimePrefab.empty()) return;
    Match* match = manager->GetMatch(MatchId());
    if (!match || !match->hasStarted) return;
    for (const float dx : {-SplitOffset, SplitOffset}) {
        const float dy = GetWorld().random.Range(-SplitJitter, SplitJitter);
        const engine::Vec3 at = GetObject().Position();
        engine::Object* child = GetWorld().Instantiate(manager->slimePrefab, {at.x + dx, at.y + dy, 0.0f});
        if (!child) continue;
        // Size and match are set before Spawn so that the child starts with them; the push comes
        // afterwards and drives each child away from the parent's position.
        if (auto* brain = child->Get<SlimeAI>()) brain->MakeSmall();
        auto* core = child->Get<Monster>();
        if (core) core->matchId = MatchId();
        Network().Server().Spawn(*child);
        match->monsters.emplace_back(child);
        if (core) core->Knockback(MonsterSteering::UnitOrZero({dx, dy}) * SplitPush, SplitStun);
    }
    RpcSplit();
}

void SlimeAI::Escape() {
    if (!ServerGuard("SlimeAI.Escape")) return;
    MatchManager* matches = MatchManager::Instance(GetWorld());
    if (monster && matches) matches->AnnounceToMatch(MatchId(), EscapedText);
    // Sent before Destroy, since the effect is played through this object and at its position.
    RpcEscape();
    Network().Server().Destroy(GetObject());
}

void SlimeAI::RpcSplit() {
    // When the call was forwarded, the effects below are not played by this invocation.
    if (ForwardRpc<&SlimeAI::RpcSplit>()) return;
    if (LootKit::Headless(GetWorld())) return;
    CombatFX::Puff(GetWorld(), Position(), SplitPuffs, SplitColor);
    GameAudio::PlayAt(GetWorld(), "hurt", GetObject().Position(), 0.4f, 0.2f);
}

void SlimeAI::RpcEscape() {
    if (ForwardRpc<&SlimeAI::RpcEscape>()) return;
    if (LootKit::Headless(GetWorld())) return;
    CombatFX::Puff(GetWorld(), Position(), EscapePuffs, EscapeColor);
    GameAudio::PlayAt(GetWorld(), "treasure_escape", GetObject().Position(), 0.6f, 0.05f);
}

}  // namespace game
