#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Task.hpp"
#include "engine/math/Vector.hpp"

#include "game/match/MeteorShower.hpp"
#include "game/ui/UISkillPanel.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace engine {
class Object;
}

namespace game {

class Health;
class Item;
class LobbyPlayer;
class Monster;
class NetworkChest;
class NetworkEquipment;
class PlayerMove;
class PlayerStats;
class TeamIdentity;
class WeaponItemSO;
class WorldBorder;
struct Match;

/// The brain of a server bot, in place of a human's input. About seven times a second it looks
/// around and does one thing: flee when weak, fight the nearest enemy (or a near monster), keep to
/// the zone, get out of meteor impacts and lava, open chests, walk over items, or wander. It reads
/// only server state and acts only through the server's input operations, so clients see it move
/// like any player. Some counters step a fixed 0.15 s per decision, whatever time passed.
class ServerBot final : public engine::Component {
public:
    static constexpr float ThinkInterval = 0.15f;
    static constexpr float EnemySightRange = 9.0f;
    static constexpr float MonsterSightRange = 5.0f;
    static constexpr float ReactionMin = 0.45f;
    static constexpr float ReactionMax = 0.8f;
    static constexpr float AttackSlowdown = 1.6f;
    static constexpr float AttackJitter = 0.35f;
    static constexpr float AimErrorDeg = 14.0f;
    static constexpr float DodgeChance = 0.5f;

    static constexpr float StartDelayMin = 0.8f;
    static constexpr float StartDelayMax = 1.5f;
    static constexpr float ScanInterval = 0.5f;
    static constexpr float RangedAttackRange = 5.0f;
    static constexpr float MeleeAttackRange = 1.1f;
    /// Without a zone the bot takes itself as the centre of a huge one.
    static constexpr float NoZoneRadius = 999.0f;
    /// Share of the zone's radius the bot keeps to (and looks for loot within).
    static constexpr float ZoneShare = 0.85f;
    static constexpr float ZoneMargin = 0.5f;
    static constexpr float FleeHealth = 0.3f;
    static constexpr float FleeDistance = 3.0f;
    static constexpr float DodgeRetrySeconds = 4.0f;
    static constexpr float ChestSearchRange = 14.0f;
    static constexpr float ChestOpenDistance = 1.2f;
    static constexpr float ItemSearchRange = 12.0f;
    static constexpr float ItemGiveUpSeconds = 5.0f;
    static constexpr float StuckCheckSeconds = 1.0f;
    static constexpr float StuckDistance = 0.15f;
    static constexpr float SidestepSeconds = 0.8f;
    static constexpr float LavaSkirtMargin = 0.8f;
    /// Aim a little above the target's feet.
    static constexpr engine::Vec2 AimOffset{0.0f, 0.3f};
    static constexpr float UnarmedCooldown = 0.8f;
    static constexpr double MeteorLookAhead = 1.5;
    static constexpr float MeteorMargin = 0.3f;
    static constexpr float MeteorReactChance = 0.75f;
    static constexpr float MeteorZonePull = 0.7f;

    // Pure rules of a decision, public for their tables.
    /// The skill a point goes to for the uniform draw `value`: Attack below 0.4, Defense below 0.8.
    [[nodiscard]] static UISkillPanel::SkillType SkillFor(float value);
    /// The detour from a wall: about 107 degrees to the left (side +1) or right (side -1) of `wanted`.
    [[nodiscard]] static engine::Vec2 Sidestep(engine::Vec2 wanted, int side);
    /// `wanted` with its part towards the lava removed near the lava's edge; along the edge when
    /// nothing else is left. Unchanged inside the lava, away from it or without lava.
    [[nodiscard]] static engine::Vec2 SkirtLava(engine::Vec2 wanted, engine::Vec2 position, engine::Vec2 lavaCenter,
                                                float lavaRadius);
    /// Whether a ranged bot at distance `distance` from its target closes in (+1), backs away (-1)
    /// or stands (0); a melee bot closes in or stands.
    [[nodiscard]] static int ApproachFor(bool ranged, float distance, float attackRange);

    void Awake() override;
    void Start() override;
    void Update() override;

    // Read by tests.
    [[nodiscard]] double NextAttackTime() const { return nextAttackTime; }
    [[nodiscard]] double DodgeReadyAt() const { return dodgeReadyAt; }
    [[nodiscard]] double StuckUntil() const { return stuckUntil; }
    [[nodiscard]] float StartDelay() const { return startDelay; }
    [[nodiscard]] const std::set<std::uint64_t>& TriedChests() const { return triedChests; }
    [[nodiscard]] const std::set<std::uint64_t>& IgnoredItems() const { return ignoredItems; }
    [[nodiscard]] float LavaRadius() const { return lavaRadius; }

private:
    /// Where the bot keeps to: the zone's centre and radius, and whether it stands outside.
    struct Zone {
        engine::Vec2 center;
        float radius = NoZoneRadius;
        bool isOutside = false;
    };

    engine::Task StartRoutine();
    void LogStartLine();
    void Decide();
    /// Draws the bot's own delay for a new go; true once it has passed after the go.
    [[nodiscard]] bool IsStartDelayOver();
    void SpendSkillPoint();
    void Think();
    void Scan();
    [[nodiscard]] Zone ZoneAround(engine::Vec2 position) const;

    // Queries (ServerBot.cpp): the first candidate strictly closer than the best so far wins.
    [[nodiscard]] engine::Object* NearestEnemy(engine::Vec2 position, float maxDistance) const;
    [[nodiscard]] engine::Object* NearestMonster(engine::Vec2 position, float maxDistance) const;
    [[nodiscard]] NetworkChest* NearestChest(engine::Vec2 position, float maxDistance, const Zone& zone) const;
    [[nodiscard]] Item* NearestItem(engine::Vec2 position, float maxDistance, const Zone& zone) const;
    [[nodiscard]] bool IsInLava(engine::Vec2 point) const;
    [[nodiscard]] bool IsInsideLootArea(engine::Vec2 point, const Zone& zone) const;

    // Acting (ServerBotActions.cpp)
    /// Steps out of an impact about to land, unless the bot chose to ignore it.
    bool TryEscapeMeteor(engine::Vec2 position, const Zone& zone);
    void UpdateLava(const Zone& zone);
    void Flee(engine::Vec2 position, engine::Vec2 enemy, const Zone& zone);
    void Fight(engine::Vec2 position, engine::Object& target, const WeaponItemSO* weapon, float attackRange);
    void Loot(engine::Vec2 position, const Zone& zone);
    [[nodiscard]] std::optional<engine::Vec2> ItemGoal(engine::Vec2 position, const Zone& zone);
    [[nodiscard]] engine::Vec2 WanderGoal(engine::Vec2 position, const Zone& zone);
    void Steer(engine::Vec2 position, engine::Vec2 wanted);
    void TryDodge(engine::Vec2 direction);
    [[nodiscard]] engine::Vec2 RandomDirection();
    [[nodiscard]] double Now() const;
    [[nodiscard]] Match* OwnMatch() const;

    engine::Handle<LobbyPlayer> me;
    engine::Handle<PlayerMove> move;
    engine::Handle<Health> health;
    engine::Handle<NetworkEquipment> equipment;
    engine::Handle<PlayerStats> stats;
    engine::Handle<TeamIdentity> team;

    float thinkTimer = 0.0f;
    double goTimeSeen = -1.0;
    float startDelay = 0.0f;
    float scanTimer = 0.0f;
    std::vector<engine::Handle<Monster>> monsters;
    std::vector<engine::Handle<NetworkChest>> chests;
    std::vector<engine::Handle<Item>> items;
    engine::Handle<WorldBorder> border;
    double nextAttackTime = 0.0;
    double dodgeReadyAt = 0.0;
    engine::Handle<engine::Object> lastTarget;
    std::set<std::uint64_t> triedChests;
    std::set<std::uint64_t> ignoredItems;
    engine::Handle<Item> itemTarget;
    float itemTargetTime = 0.0f;
    engine::Vec2 wanderPoint;
    float wanderTimer = 0.0f;
    engine::Vec2 lastPos;
    float stuckCheck = 0.0f;
    engine::Vec2 stuckDir;
    double stuckUntil = 0.0;
    float lavaRadius = 0.0f;
    engine::Vec2 lavaCenter;
    std::optional<MeteorShower::Impact> seenMeteor;
    bool reactsToMeteor = false;
};

}  // namespace game
