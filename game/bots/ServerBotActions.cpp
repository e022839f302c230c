/*
 * Turns the bot's decision into input on `move`. The escape, flee, fight and loot steps each
 * choose a direction and pass it to `Steer`, which may swap it for a sidestep and bends it around
 * the lava. `Steer` and `WanderGoal` read the lava circle that `UpdateLava` stores, so that has to
 * run before them in a decision. Counters here drop or grow by `ThinkInterval` per call, while the
 * `double` times are compared with `Now()`.
 */
#include "game/bots/ServerBot.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/math/Random.hpp"

#include "game/drop_loot/Item.hpp"
#include "game/drop_loot/NetworkChest.hpp"
#include "game/match/GameManager.hpp"
#include "game/match/Match.hpp"
#include "game/match/VolcanoEvent.hpp"
#include "game/match/WorldBorder.hpp"
#include "game/model/WeaponItemSO.hpp"
#include "game/player/PlayerMove.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace game {
namespace {

engine::Vec2 PositionOf(const engine::Object& object) { return object.Position().XY(); }

// Turns counter-clockwise for positive degrees and keeps the length: (1, 0) by 90 becomes (0, 1).
engine::Vec2 Rotated(engine::Vec2 direction, float degrees) {
    const float radians = degrees * std::numbers::pi_v<float> / 180.0f;
    const float cosine = std::cos(radians);
    const float sine = std::sin(radians);
    return {direction.x * cosine - direction.y * sine, direction.x * sine + direction.y * cosine};
}

}  // namespace

bool ServerBot::TryEscapeMeteor(engine::Vec2 position, const Zone& zone) {
    const Match* match = OwnMatch();
    if (!match) return false;
    const double now = Now();
    // The first impact in list order that is close in both time and place settles the answer.
    for (const MeteorShower::Impact& impact : match->meteors) {
        if (impact.time - now > MeteorLookAhead || !MeteorShower::Contains(impact.pos, position, MeteorMargin)) continue;
        // The draw is made once per impact and kept. Drawing again at each decision would give
        // about ten chances in the 1.5 s look-ahead, and hardly a bot would ever stay.
        if (seenMeteor != impact) {
            seenMeteor = impact;
            reactsToMeteor = GetWorld().random.Value() < MeteorReactChance;
        }
        if (!reactsToMeteor) return false;
        const engine::Vec2 away = position - impact.pos;
        // Within 0.1 units of the impact's centre `away` is too short to give a useful direction.
        engine::Vec2 direction = away.SqrLength() <= 0.01f ? RandomDirection() : away.Normalized();
        // The pull is weaker than the unit vector away from the impact, so it cannot cancel it:
        // straight against it, 1 - 0.7 still leaves 0.3 outwards.
        if (zone.isOutside) direction = (direction + (zone.center - position).Normalized() * MeteorZonePull).Normalized();
        Steer(position, direction);
        return true;
    }
    return false;
}

// The bot takes the lava to be centred on the zone's centre.
void ServerBot::UpdateLava(const Zone& zone) {
    // A radius of 0 means no lava to `SkirtLava` and `WanderGoal`.
    const bool knowsTheArena = border && GameManager::Instance(GetWorld());
    lavaRadius = knowsTheArena ? VolcanoEvent::DangerRadius(OwnMatch(), Now()) : 0.0f;
    lavaCenter = zone.center;
}

void ServerBot::Flee(engine::Vec2 position, engine::Vec2 enemy, const Zone& zone) {
    engine::Vec2 direction = (position - enemy).Normalized();
    // Both directions weigh the same: with the enemy to the west and the centre to the north, the
    // bot runs north-east.
    if (zone.isOutside) direction = (direction + (zone.center - position).Normalized()).Normalized();
    Steer(position, direction);
    TryDodge(direction);
}

void ServerBot::Fight(engine::Vec2 position, engine::Object& target, const WeaponItemSO* weapon, float attackRange) {
    const engine::Vec2 at = PositionOf(target);
    const engine::Vec2 aim = at + AimOffset;
    const float distance = engine::Vec2::Distance(position, at);
    const bool ranged = weapon && weapon->weaponType == WeaponType::Range;
    engine::Random& random = GetWorld().random;
    // A new target costs a reaction time, but `max` keeps a longer wait that is already running:
    // at time 10 with the next attack at 12, it stays 12.
    if (lastTarget.Get() != &target) {
        lastTarget = target;
        nextAttackTime = std::max(nextAttackTime, Now() + static_cast<double>(random.Range(ReactionMin, ReactionMax)));
    }
    const int approach = ApproachFor(ranged, distance, attackRange);
    const engine::Vec2 towards = (aim - position).Normalized();
    // Standing still also goes through `Steer`, so that the zero vector replaces the last input.
    Steer(position, approach > 0 ? towards : approach < 0 ? (position - aim).Normalized() : engine::Vec2{});

    // Movement is already set here, so the bot keeps its distance while it waits to attack.
    if (distance > attackRange || Now() < nextAttackTime) return;
    engine::Vec2 direction = towards;
    if (ranged) direction = Rotated(direction, random.Range(-AimErrorDeg, AimErrorDeg));
    // A weapon cooldown of 0.5 s becomes 0.8 s, then 0.8 to 1.15 s with the jitter. No weapon
    // means unarmed, whose cooldown is not stretched.
    const float cooldown = weapon ? weapon->attackCooldown * AttackSlowdown : UnarmedCooldown;
    nextAttackTime = Now() + static_cast<double>(cooldown + random.Range(0.0f, AttackJitter));
    move->ServerAttack(direction);
}

void ServerBot::Loot(engine::Vec2 position, const Zone& zone) {
    if (NetworkChest* chest = NearestChest(position, ChestSearchRange, zone)) {
        const engine::Vec2 at = PositionOf(chest->GetObject());
        if (engine::Vec2::Distance(position, at) <= ChestOpenDistance) {
            move->ServerSetInput({});
            chest->TryOpenServer(&GetObject());
            // Recorded without looking at how the attempt went.
            triedChests.insert(chest->GetObject().InstanceId());
            return;
        }
        Steer(position, (at - position).Normalized());
        return;
    }
    const std::optional<engine::Vec2> item = ItemGoal(position, zone);
    const engine::Vec2 goal = item ? *item : WanderGoal(position, zone);
    Steer(position, (goal - position).Normalized());
}

std::optional<engine::Vec2> ServerBot::ItemGoal(engine::Vec2 position, const Zone& zone) {
    Item* item = NearestItem(position, ItemSearchRange, zone);
    if (!item) return std::nullopt;
    // The time counts for one target in a row. The 34th decision reaches 5.1 s and puts the item
    // on the ignore list, though it is still the goal for that decision.
    if (itemTarget.Get() != item) {
        itemTarget = item;
        itemTargetTime = ThinkInterval;
    } else {
        itemTargetTime += ThinkInterval;
        if (itemTargetTime > ItemGiveUpSeconds) ignoredItems.insert(item->GetObject().InstanceId());
    }
    return PositionOf(item->GetObject());
}

engine::Vec2 ServerBot::WanderGoal(engine::Vec2 position, const Zone& zone) {
    wanderTimer -= ThinkInterval;
    // The timer starts at 0, so the first call picks a point. Later the point is kept until it
    // expires, is reached or lies in lava.
    if (wanderTimer <= 0.0f || IsInLava(wanderPoint) || engine::Vec2::Distance(position, wanderPoint) < 0.5f) {
        engine::Random& random = GetWorld().random;
        wanderTimer = random.Range(3.0f, 6.0f);
        if (lavaRadius > 0.0f) {
            // `max` keeps the range valid in a small zone: lava 6 and zone 8 give 7 to 7.5, lava 6
            // and zone 20 give 7 to 15.
            const float farthest = std::max(lavaRadius + 1.5f, 0.75f * zone.radius);
            wanderPoint = zone.center + RandomDirection() * random.Range(lavaRadius + 1.0f, farthest);
        } else {
            wanderPoint = zone.center + random.InsideUnitCircle() * std::min(0.5f * zone.radius, 8.0f);
        }
    }
    return wanderPoint;
}

void ServerBot::Steer(engine::Vec2 position, engine::Vec2 wanted) {
    const double now = Now();
    // A running sidestep overrides whatever the caller wants.
    if (now < stuckUntil) wanted = stuckDir;
    stuckCheck -= ThinkInterval;
    // With steps of 0.15 s the check falls on every seventh call.
    if (stuckCheck <= 0.0f) {
        stuckCheck = StuckCheckSeconds;
        const bool hasMoved = engine::Vec2::Distance(position, lastPos) >= StuckDistance;
        // A bot that means to stand is not stuck, and a sidestep must end before another can
        // start.
        if (wanted.SqrLength() > 0.1f && !hasMoved && now >= stuckUntil) {
            stuckDir = Sidestep(wanted, GetWorld().random.Value() < 0.5f ? 1 : -1);
            wanted = stuckDir;
            stuckUntil = now + static_cast<double>(SidestepSeconds);
        }
        lastPos = position;
    }
    // Skirting comes last so that a sidestep is bent around the lava too.
    move->ServerSetInput(SkirtLava(wanted, position, lavaCenter, lavaRadius));
}

void ServerBot::TryDodge(engine::Vec2 direction) {
    const double now = Now();
    if (now < dodgeReadyAt) return;
    // Set before the draw, so a failed draw also costs the full wait. Otherwise the bot would draw
    // again at the next decision and dodge almost every time.
    dodgeReadyAt = now + static_cast<double>(DodgeRetrySeconds);
    if (GetWorld().random.Value() < DodgeChance) move->ServerDodge(direction);
}

engine::Vec2 ServerBot::RandomDirection() { return GetWorld().random.InsideUnitCircle().Normalized(); }

}  // namespace game
