#pragma once

#include <cstdint>
#include <string_view>

namespace engine {
class World;
}

namespace game {

class ArenaCatalogue;

/// Adds the arenas of the asset list to the game scene, the same on server and clients: per
/// arena a root at its centre with "MAP" (zone map, "World" colliders, its own chests) and the
/// zone, plus the match server's networked scene objects. A client with a renderer also gets the
/// ground, the outer wall and the decor pictures.
class ArenaSceneBuilder {
public:
    /// Holds no collider of any game mask: the zone's trigger lives on it.
    static constexpr std::string_view ZoneLayer = "Zone";
    /// Scene ids of the networked scene objects; an arena's objects follow ArenaSceneId.
    static constexpr std::uint64_t GameManagerSceneId = 0x41520001;
    static constexpr std::uint64_t MatchManagerSceneId = 0x41520002;
    /// The child of "MAP" that holds the layout's switched-off chests.
    static constexpr std::string_view SwitchedOffChests = "Switched off";
    /// The client's one ring of the local player's zone.
    static constexpr std::string_view ZoneRingName = "ZoneRing";
    /// Sorting order of the ground chunks on "Default", below everything else of the arena.
    static constexpr int GroundSortingOrder = -32100;

    /// The zone of arena n gets ArenaSceneId(n); its k-th fixed chest ArenaSceneId(n) + 1 + k.
    [[nodiscard]] static constexpr std::uint64_t ArenaSceneId(int matchId) {
        return 0x41530000 + 0x100 * static_cast<std::uint64_t>(matchId);
    }

    /// The weather of arena n, the last id of its block.
    [[nodiscard]] static constexpr std::uint64_t WeatherSceneId(int matchId) { return ArenaSceneId(matchId) + 0xFF; }

    /// Loads "Arenas/arenas" and its layouts from the World's assets and builds them; a list
    /// that does not load is logged as an error and builds no arena.
    static void Build(engine::World& world);
    static void Build(engine::World& world, const ArenaCatalogue& catalogue);
};

}  // namespace game
