#pragma once

#include "engine/core/Handle.hpp"
#include "engine/math/Vector.hpp"
#include "engine/physics/LayerMask.hpp"

#include "net/core/NetworkBehaviour.hpp"

#include "game/lobby/GameMode.hpp"
#include "game/match/Match.hpp"
#include "game/match/Zone.hpp"

#include <initializer_list>

#include <functional>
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

    // Arena population and spot searches (server)
    /// A point spread evenly over the area of the ring, at the centre's z.
    [[nodiscard]] engine::Vec3 GetRandomPosition(engine::Vec3 centerPosition, float minRadius, float maxRadius);
    /// True without an arena or zone map; else whether the ground there is one of the allowed.
    [[nodiscard]] bool ZoneAllows(const Match& match, engine::Vec2 pos, std::initializer_list<Zone> allowed) const;
    void SpawnRandomChests(Match& match);
    void SpawnRandomTrees(Match& match);
    void SpawnRandomMonsters(Match& match);
    void SpawnWildPets(Match& match);
    void SpawnCamps(Match& match);
    /// A camp's place among up to 12 candidates drawn by `nextCandidate`: the first when no camp
    /// is placed yet, else the first 8 or more from its nearest placed camp, else the candidate
    /// farthest from its nearest placed camp. Draws no candidate after the one it takes.
    [[nodiscard]] static engine::Vec3 ChooseCampSpot(const std::function<engine::Vec3()>& nextCandidate,
                                                     const std::vector<engine::Vec3>& placed);
    /// A free spot inside the zone for an event, searched with loosening tests; zero without a server.
    [[nodiscard]] engine::Vec3 FindEventSpot(const Match& match, float minRadius, float maxRadius, float clearance);
    /// Whether a fleeing wild pet may stand there.
    [[nodiscard]] bool IsValidPetSpot(int matchId, engine::Vec2 pos);
    /// A bonus chest in a started match, kept in its loot.
    void SpawnBonusChest(int matchId, engine::Vec3 position, bool beacon);
    /// Whether a circle at the point touches any collider of the mask.
    [[nodiscard]] bool IsBlocked(engine::Vec2 pos, float radius, engine::LayerMask mask);
    /// The chests of the base that many players get, before the draw of -1, 0 or +1.
    [[nodiscard]] static int BaseChestCount(int playerCount);

    /// Every match ever created, keyed by id; entries are never removed.
    std::map<int, Match> matches;
    int nextMatchId = 0;
    /// The arena objects, index = match id; set by the scene or a test.
    std::vector<engine::Handle<engine::Object>> matchAreas;
    /// Object templates by name; an empty name is no template.
    std::string platformPrefab;
    std::string skeletonPrefab;
    std::string ninjaPrefab;
    std::string slimePrefab;
    std::string batPrefab;
    std::string cyclopsPrefab;
    /// Random and bonus chests.
    std::string chestPrefab;
    std::vector<std::string> treePrefabs;
    /// Colliders that keep chests, pets, camps and event spots; trees; set-up monsters apart.
    engine::LayerMask chestBlockMask;
    engine::LayerMask treeBlockMask;
    engine::LayerMask monsterBlockMask;

    static constexpr int minChestCount = 5;
    static constexpr int maxChestCount = 20;
    static constexpr float chestMinRadius = 5.0f;
    static constexpr float chestMaxRadius = 19.0f;
    static constexpr int minMonsterCount = 2;
    static constexpr int maxMonsterCount = 3;
    static constexpr float InitialMonsterMinRadius = 13.0f;
    float monsterMinRadius = 7.0f;
    float monsterMaxRadius = 20.0f;
    static constexpr int minTreeCount = 30;
    static constexpr int maxTreeCount = 50;
    static constexpr float treeMinRadius = 6.0f;
    static constexpr float treeMaxRadius = 18.0f;
    int minPetCount = 2;
    int maxPetCount = 3;
    int shelterCount = 2;
    int shrineCount = 2;

private:
    void LinkPlaceables();
    [[nodiscard]] std::vector<int> ShuffledSlots(int total);
    void SpawnBots(Match& match, const std::vector<int>& slots, int humanCount);
    StartPlatform* PlacePlatform(engine::Vec3 position, Match& match);
    void StartPlatformAnimations(const Match& match);
    void CloseFixedChests(const engine::Object& arena);
    /// Places up to `count` objects with 20 tries each; `place` tries one point.
    void PlaceWithTries(int count, const std::function<bool()>& place);
    [[nodiscard]] engine::Object* SpawnNetworked(const std::string& templateName, engine::Vec3 position);
    [[nodiscard]] engine::Vec3 PlaceCamp(const Match& match, float clearance, const std::vector<engine::Vec3>& placed);
};

}  // namespace game
