#pragma once

#include "engine/core/Handle.hpp"
#include "engine/math/Vector.hpp"
#include "engine/physics/LayerMask.hpp"

#include "net/core/NetworkBehaviour.hpp"

#include "game/lobby/GameMode.hpp"
#include "game/match/Match.hpp"
#include "game/match/Zone.hpp"

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace engine {
class Object;
class World;
}  // namespace engine

namespace game {

class LobbyPlayer;
class StartPlatform;

/// The match server's registry of arenas and their match records (one object in the game scene).
/// A match id is the index of its arena in `matchAreas`; records are made on first use and kept.
class GameManager final : public net::NetworkBehaviour {
public:
    static constexpr int StarterWeaponId = 2001;
    static constexpr const char* StarterWeaponMessage = "You received a Bronze Sword.";

    void Awake() override;
    void OnStartServer() override;

    /// The registry of this World, or none.
    [[nodiscard]] static GameManager* Instance(const engine::World& world);

    // Arenas and records
    /// Server: reserves the free arena with the lowest id for these players; none when all are busy.
    Match* CreateMatch(std::vector<engine::Handle<LobbyPlayer>> players, GameMode mode);
    /// The match registered under that id, or none (-1, the lobby, included).
    [[nodiscard]] Match* GetMatch(int matchId);
    [[nodiscard]] const Match* GetMatch(int matchId) const;
    /// Server: some record is free, or an arena has never been used.
    [[nodiscard]] bool HasFreeArena() const;
    [[nodiscard]] std::vector<Match*> AllMatches();
    [[nodiscard]] int ArenaCount() const { return static_cast<int>(matchAreas.size()); }
    /// One monster template by the spawn ladder; empty when the rung drawn has no template.
    [[nodiscard]] std::string RandomMonsterPrefab();

    // Match set-up (server)
    /// Turns the reserved match into a running one and hands it to the match manager.
    void StartMatch(Match& match);
    /// Team Deathmatch slots: the humans' in list order, then the ones left for bots.
    [[nodiscard]] std::vector<int> TeamSlots(const std::vector<engine::Handle<LobbyPlayer>>& humans, int total);
    void SetupPlayerForMatch(LobbyPlayer& player, int playerIndex, int totalPlayers, Match& match);
    [[nodiscard]] static engine::Vec3 GetPlatformSpawnPosition(engine::Vec3 centerPosition, int playerIndex,
                                                               int totalPlayers);
    void GiveStarterWeapon(LobbyPlayer& player);
    /// A start platform of a match has finished its lowering.
    void PlatformFinished(const StartPlatform& platform);
    /// Server: a bonus chest (with a beacon when asked) at `position`, in the loot of that match;
    /// nothing unless the match has started and a chest template is set.
    void SpawnBonusChest(int matchId, engine::Vec3 position, bool beacon);

    // Spot searches (GameManagerSpots.cpp)
    /// A point spread evenly over the ring's area around the centre, with the centre's z.
    [[nodiscard]] engine::Vec3 GetRandomPosition(engine::Vec3 centre, float minRadius, float maxRadius);
    /// Whether the arena's ground at `pos` is one of `allowed`; true without a ground map.
    [[nodiscard]] bool ZoneAllows(const Match& match, engine::Vec2 pos, std::initializer_list<Zone> allowed) const;
    /// Server: a free point of the ring for an event, relaxing its tests in three stages of 40.
    [[nodiscard]] engine::Vec3 FindEventSpot(const Match& match, float minRadius, float maxRadius, float clearance);
    /// Whether a circle at the point touches any collider of the mask.
    [[nodiscard]] bool IsBlocked(engine::Vec2 point, float radius, engine::LayerMask mask) const;

    /// Every match ever created, keyed by id; entries are never removed.
    std::map<int, Match> matches;
    int nextMatchId = 0;
    /// The arena objects, index = match id; set by the scene or a test.
    std::vector<engine::Handle<engine::Object>> matchAreas;
    /// Object templates by name; an empty name is no template.
    std::string platformPrefab;
    std::string chestPrefab;
    std::string skeletonPrefab;
    std::string ninjaPrefab;
    std::string slimePrefab;
    std::string batPrefab;
    std::string cyclopsPrefab;
    /// Inner radius of the ring where monsters are placed.
    float monsterMinRadius = 7.0f;
    /// Colliders that keep monsters apart.
    engine::LayerMask monsterBlockMask;
    /// Colliders that keep chests and event spots apart.
    engine::LayerMask chestBlockMask;

private:
    void LinkPlaceables();
    [[nodiscard]] std::vector<int> ShuffledSlots(int total);
    void SpawnBots(Match& match, const std::vector<int>& slots, int humanCount);
    StartPlatform* PlacePlatform(engine::Vec3 position, Match& match);
    void StartPlatformAnimations(const Match& match);
};

}  // namespace game
