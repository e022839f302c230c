/*
 * Steers a bot on the server through the same input a player's movement takes. Update counts down
 * to a decision; Decide checks that the bot may act and then calls Think, which picks one action
 * by priority: escape, flee, return to the zone, fight or loot. Scan refreshes cached lists of
 * monsters, chests and items at a slower pace, and the Nearest queries filter them again, since
 * entries can change or vanish between scans. Lava and zone data from one decision shape the
 * movement and the choice of targets.
 */
#include "game/bots/ServerBot.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"

#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkServer.hpp"

#include "game/combat/Health.hpp"
#include "game/combat/TeamIdentity.hpp"
#include "game/drop_loot/Item.hpp"
#include "game/drop_loot/NetworkChest.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/match/GameManager.hpp"
#include "game/match/Match.hpp"
#include "game/match/WorldBorder.hpp"
#include "game/model/WeaponItemSO.hpp"
#include "game/monsters/Monster.hpp"
#include "game/player/NetworkEquipment.hpp"
#include "game/player/Player.hpp"
#include "game/player/PlayerMove.hpp"
#include "game/player/PlayerStats.hpp"

namespace game {
namespace {

constexpr const char* Tag = "bots";
constexpr float StartLineDelaySeconds = 0.3f;
// Counted from the first refresh, so the second comes about 1.8 s after Start.
constexpr float SecondRefreshDelaySeconds = 1.5f;
/// A team id that no player has: printed for a bot without a team.
constexpr int NoTeamPrinted = -99;

engine::Vec2 PositionOf(const engine::Object& object) { return object.Position().XY(); }

}  // namespace

// ---- Pure rules ----

UISkillPanel::SkillType ServerBot::SkillFor(float value) {
    // For an even draw from 0 to 1 this means 40 % Attack, 40 % Defense and 20 % Speed; exactly
    // 0.4 is already Defense.
    if (value < 0.4f) return UISkillPanel::SkillType::Attack;
    if (value < 0.8f) return UISkillPanel::SkillType::Defense;
    return UISkillPanel::SkillType::Speed;
}

// Turns mostly sideways and slightly back, to get round an obstacle. Wanting (1, 0) with side 1
// gives about (-0.29, 0.96); side -1 mirrors it to the other side.
engine::Vec2 ServerBot::Sidestep(engine::Vec2 wanted, int side) {
    const engine::Vec2 across{-wanted.y, wanted.x};
    return (wanted * -0.3f + across * static_cast<float>(side)).Normalized();
}

// Removes the part of the wanted direction that points into the lava, so the bot slides along the
// edge. With the lava to the left, outward is (1, 0) and wanting (-0.6, 0.8) becomes (0, 1).
engine::Vec2 ServerBot::SkirtLava(engine::Vec2 wanted, engine::Vec2 position, engine::Vec2 lavaCenter,
                                  float lavaRadius) {
    if (lavaRadius <= 0.0f) return wanted;
    const float distance = engine::Vec2::Distance(position, lavaCenter);
    // Inside the lava the direction is left alone, because there Think steers out; beyond the
    // margin the lava is too far away to matter.
    if (distance < lavaRadius || distance >= lavaRadius + LavaSkirtMargin) return wanted;
    const engine::Vec2 outward = (position - lavaCenter).Normalized();
    const float inward = engine::Vec2::Dot(wanted, outward);
    if (inward >= 0.0f) return wanted;
    const engine::Vec2 along = wanted - outward * inward;
    // Heading almost straight at the centre leaves hardly any sideways part to normalise, so a
    // fixed tangent is used.
    return along.SqrLength() > 0.02f ? along.Normalized() : engine::Vec2{-outward.y, outward.x};
}

// 1 closes in, 0 holds and -1 backs off. With a ranged attackRange of 8, the bot advances beyond
// 7.5, retreats below 2.5 and holds in between. Melee bots only close in, until 0.8.
int ServerBot::ApproachFor(bool ranged, float distance, float attackRange) {
    if (!ranged) return distance > 0.8f ? 1 : 0;
    if (distance > attackRange - 0.5f) return 1;
    return distance < 2.5f ? -1 : 0;
}

// ---- Engine hooks ----

void ServerBot::Awake() {
    engine::Object& object = GetObject();
    me = object.Get<LobbyPlayer>();
    move = object.Get<PlayerMove>();
    health = object.Get<Health>();
    equipment = object.Get<NetworkEquipment>();
    stats = object.Get<PlayerStats>();
    team = object.Get<TeamIdentity>();
    // A random first wait spreads the decisions of bots created together over different frames.
    thinkTimer = GetWorld().random.Range(0.0f, ThinkInterval);
}

void ServerBot::Start() { StartCoroutine(StartRoutine()); }

void ServerBot::Update() {
    // Decide and the methods below it use the player and movement components without checking, so
    // this guard has to come first.
    if (!net::NetworkContext::Of(GetWorld()).Server().IsActive() || !me || !move) return;
    thinkTimer -= GetWorld().GetTime().deltaTime;
    if (thinkTimer > 0.0f) return;
    // The timer restarts in full, so a long frame leads to one decision and not to several in a
    // row.
    thinkTimer = ThinkInterval;
    Decide();
}

// ---- The start line ----

engine::Task ServerBot::StartRoutine() {
    co_await engine::Seconds(StartLineDelaySeconds);
    // The player can disappear during a wait, so the handle is read again after each one.
    // LogStartLine depends on this check.
    if (LobbyPlayer* player = me.Get()) {
        LogStartLine();
        player->RpcRefreshVisuals();
    }
    co_await engine::Seconds(SecondRefreshDelaySeconds);
    if (LobbyPlayer* player = me.Get()) player->RpcRefreshVisuals();
}

void ServerBot::LogStartLine() {
    const TeamIdentity* identity = team.Get();
    const NetworkEquipment* gear = equipment.Get();
    const auto weapon = gear ? gear->CurrentWeapon() : nullptr;
    const PlayerMove* movement = move.Get();
    engine::log::Info(Tag, "[Bots] {0}: Team {1}, Waffe {2}, canMove {3}, Match {4}", GetObject().Name(),
                      identity ? identity->teamId.Get() : NoTeamPrinted, weapon ? weapon->DisplayName() : "-",
                      movement && movement->canMove.Get() ? "True" : "False", me->currentMatchId.Get());
}

// ---- The decision ----

void ServerBot::Decide() {
    const Health* life = health.Get();
    const bool mayAct = me->IsInMatch() && life && life->IsAlive() && move->canMove.Get();
    if (!mayAct || !IsStartDelayOver()) {
        // Clears the input of the last decision, so a bot that is dead, frozen or still waiting
        // does not keep acting on it.
        move->ServerSetInput({});
        return;
    }
    // At most one point is spent per decision; several saved points are used up over the following
    // ones.
    SpendSkillPoint();
    Think();
}

bool ServerBot::IsStartDelayOver() {
    const Match* match = OwnMatch();
    // A negative goTime means that the match has no start time yet.
    if (!match || match->goTime < 0.0) return false;
    // The delay is drawn once per start time and remembered. Drawing on every call would change
    // the deadline each time. With a goTime of 100 and a draw of 0.7, the bot starts at 100.7.
    if (match->goTime != goTimeSeen) {
        goTimeSeen = match->goTime;
        startDelay = GetWorld().random.Range(StartDelayMin, StartDelayMax);
    }
    return Now() >= match->goTime + static_cast<double>(startDelay);
}

void ServerBot::SpendSkillPoint() {
    PlayerStats* progression = stats.Get();
    if (!progression || progression->AvailableSkillPoints() <= 0) return;
    progression->UpgradeSkillServer(SkillFor(GetWorld().random.Value()));
}

void ServerBot::Think() {
    const engine::Vec2 position = PositionOf(GetObject());
    // Comes before the Nearest queries, which read the lists it fills.
    Scan();
    // The shared pointer keeps the weapon alive while Fight uses the raw one. A bot without a
    // weapon counts as melee.
    const std::shared_ptr<const WeaponItemSO> weapon = equipment ? equipment->CurrentWeaponItem() : nullptr;
    const bool ranged = weapon && weapon->weaponType == WeaponType::Range;
    const float attackRange = ranged ? RangedAttackRange : MeleeAttackRange;
    const Zone zone = ZoneAround(position);

    engine::Object* enemy = NearestEnemy(position, EnemySightRange);
    // Any enemy player in sight goes before a monster, even a nearer one.
    engine::Object* target = enemy ? enemy : NearestMonster(position, MonsterSightRange);
    const Health* life = health.Get();
    // Decide has already checked that the health component exists. A maximum of zero counts as
    // full health, so it does not trigger fleeing.
    const float hp = life->maxHealth.Get() > 0.0f ? life->CurrentHealth() / life->maxHealth.Get() : 1.0f;

    // The meteor escape still steers with the lava circle of the decision before.
    if (TryEscapeMeteor(position, zone)) return;
    UpdateLava(zone);
    // Leaving the lava comes before fleeing and fighting. Close to the centre the vector is too
    // short to give a direction, so a random one is taken; this is also the case without a border,
    // when the centre is the bot's own position.
    if (IsInLava(position)) {
        const engine::Vec2 away = position - zone.center;
        Steer(position, away.SqrLength() <= 0.01f ? RandomDirection() : away.Normalized());
        return;
    }
    // The bot does not walk into lava after a target but still attacks one within reach. Only
    // target is cleared, so an enemy in the lava can still make a weak bot flee.
    if (target && IsInLava(PositionOf(*target)) &&
        engine::Vec2::Distance(position, PositionOf(*target)) > attackRange) {
        target = nullptr;
    }
    if (hp < FleeHealth && enemy && engine::Vec2::Distance(position, PositionOf(*enemy)) < FleeDistance) {
        Flee(position, PositionOf(*enemy), zone);
        return;
    }
    // A target already in range is fought even outside the zone; otherwise getting back in comes
    // first.
    if (zone.isOutside && (!target || engine::Vec2::Distance(position, PositionOf(*target)) > attackRange)) {
        Steer(position, (zone.center - position).Normalized());
        return;
    }
    if (target) {
        Fight(position, *target, weapon.get(), attackRange);
        return;
    }
    lastTarget.Reset();
    Loot(position, zone);
}

// ---- Scan and queries ----

void ServerBot::Scan() {
    // Think calls this once per decision, so a whole ThinkInterval is subtracted instead of the
    // frame time. The countdown stands still while the bot may not act.
    scanTimer -= ThinkInterval;
    if (scanTimer > 0.0f) return;
    scanTimer = ScanInterval;
    engine::World& world = GetWorld();
    const int matchId = me->currentMatchId.Get();
    monsters.clear();
    for (Monster* monster : world.FindAll<Monster>()) {
        // Only monsters are matched by id here. Chests and items are narrowed down later by
        // distance and loot area.
        if (monster->matchId.Get() == matchId) monsters.emplace_back(monster);
    }
    chests.clear();
    for (NetworkChest* chest : world.FindAll<NetworkChest>()) chests.emplace_back(chest);
    items.clear();
    for (Item* item : world.FindAll<Item>()) items.emplace_back(item);
    // The border is searched for only until one is found, and again if its handle becomes empty.
    if (border) return;
    for (WorldBorder* zone : world.FindAll<WorldBorder>()) {
        if (zone->MatchId() == matchId) border = zone;
    }
}

ServerBot::Zone ServerBot::ZoneAround(engine::Vec2 position) const {
    const WorldBorder* zone = border.Get();
    // Without a border the bot counts as inside, and the loot area is measured from its own
    // position.
    if (!zone) return {.center = position, .radius = NoZoneRadius, .isOutside = false};
    Zone result{.center = PositionOf(zone->GetObject()), .radius = zone->currentRadius.Get(), .isOutside = false};
    // ZoneMargin makes the bot turn back before it reaches the limit used for loot, which has no
    // margin.
    result.isOutside = engine::Vec2::Distance(position, result.center) > ZoneShare * result.radius - ZoneMargin;
    return result;
}

// Returns the nearest living player of the same match who is not a teammate, or null. The distance
// must be below maxDistance, and on a tie the first one found stays.
engine::Object* ServerBot::NearestEnemy(engine::Vec2 position, float maxDistance) const {
    const int ownTeam = team ? team->teamId.Get() : TeamIdentity::NoTeam;
    engine::Object* best = nullptr;
    float bestDistance = maxDistance;
    for (Player* player : Player::ActivePlayers(GetWorld())) {
        if (!player || &player->GetObject() == &GetObject()) continue;
        const Health* life = player->Health();
        const auto* record = player->GetObject().Get<LobbyPlayer>();
        if (!life || !life->IsAlive() || !record || record->currentMatchId.Get() != me->currentMatchId.Get()) continue;
        const auto* theirTeam = player->GetObject().Get<TeamIdentity>();
        // A bot with a negative team id has no allies, and a player without a TeamIdentity counts
        // as an enemy.
        if (ownTeam >= 0 && theirTeam && theirTeam->teamId.Get() == ownTeam) continue;
        const float distance = engine::Vec2::Distance(position, PositionOf(player->GetObject()));
        if (distance < bestDistance) {
            best = &player->GetObject();
            bestDistance = distance;
        }
    }
    return best;
}

engine::Object* ServerBot::NearestMonster(engine::Vec2 position, float maxDistance) const {
    engine::Object* best = nullptr;
    float bestDistance = maxDistance;
    for (const engine::Handle<Monster>& entry : monsters) {
        const Monster* monster = entry.Get();
        // Monsters that are still rising are passed over, as are those destroyed since the last
        // scan.
        if (!monster || monster->IsRising()) continue;
        const Health* life = monster->Health();
        if (!life || !life->IsAlive()) continue;
        const float distance = engine::Vec2::Distance(position, PositionOf(monster->GetObject()));
        if (distance < bestDistance) {
            best = &monster->GetObject();
            bestDistance = distance;
        }
    }
    return best;
}

NetworkChest* ServerBot::NearestChest(engine::Vec2 position, float maxDistance, const Zone& zone) const {
    NetworkChest* best = nullptr;
    float bestDistance = maxDistance;
    for (const engine::Handle<NetworkChest>& entry : chests) {
        NetworkChest* chest = entry.Get();
        if (!chest || !chest->GetObject().IsActiveInHierarchy() || chest->IsOpened()) continue;
        // Chests already tried are skipped by instance id, so the bot does not keep returning to
        // the same one.
        if (triedChests.contains(chest->GetObject().InstanceId())) continue;
        const engine::Vec2 at = PositionOf(chest->GetObject());
        if (!IsInsideLootArea(at, zone)) continue;
        const float distance = engine::Vec2::Distance(position, at);
        if (distance < bestDistance) {
            best = chest;
            bestDistance = distance;
        }
    }
    return best;
}

Item* ServerBot::NearestItem(engine::Vec2 position, float maxDistance, const Zone& zone) const {
    Item* best = nullptr;
    float bestDistance = maxDistance;
    for (const engine::Handle<Item>& entry : items) {
        Item* item = entry.Get();
        // These states can change between scans, so they are checked on each query and not when
        // the list is built.
        if (!item || item->isPickedUp.Get() || item->processingPickup.Get() || !item->CanBePickedUp()) continue;
        if (ignoredItems.contains(item->GetObject().InstanceId())) continue;
        const engine::Vec2 at = PositionOf(item->GetObject());
        if (!IsInsideLootArea(at, zone)) continue;
        const float distance = engine::Vec2::Distance(position, at);
        if (distance < bestDistance) {
            best = item;
            bestDistance = distance;
        }
    }
    return best;
}

bool ServerBot::IsInLava(engine::Vec2 point) const {
    // A radius of zero means there is no lava, whatever the stored centre is.
    return lavaRadius > 0.0f && engine::Vec2::Distance(point, lavaCenter) < lavaRadius;
}

bool ServerBot::IsInsideLootArea(engine::Vec2 point, const Zone& zone) const {
    return engine::Vec2::Distance(point, zone.center) <= ZoneShare * zone.radius && !IsInLava(point);
}

double ServerBot::Now() const { return GetWorld().GetTime().time; }

Match* ServerBot::OwnMatch() const {
    GameManager* manager = GameManager::Instance(GetWorld());
    // IsStartDelayOver takes null as not started, so a bot whose match is gone stands still.
    return manager && me ? manager->GetMatch(me->currentMatchId.Get()) : nullptr;
}

}  // namespace game
