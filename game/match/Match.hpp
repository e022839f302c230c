#pragma once

#include "engine/core/Handle.hpp"
#include "engine/math/Vector.hpp"

#include "game/lobby/GameMode.hpp"
#include "game/match/MeteorShower.hpp"

#include <vector>

namespace engine {
class Object;
}

namespace game {

class LobbyPlayer;
class WorldBorder;

/// The server's record of the match in one arena; it lives as long as the server and is reused
/// for every later match there. Server clock values are engine seconds since start.
struct Match {
    int matchId = 0;
    GameMode mode = GameMode::None;
    bool hasStarted = false;
    /// A record that is not reserved is a free arena.
    bool reserved = false;
    /// Whether members of one team may hurt each other; every match start sets it false.
    bool friendlyFireEnabled = false;
    /// Humans and bots; dead players stay until the reset.
    std::vector<engine::Handle<LobbyPlayer>> players;
    int botsToAdd = 0;
    bool hasBots = false;
    engine::Vec3 centerPosition;
    int finishedPlatforms = 0;
    /// The zone of the arena, bound at every start.
    engine::Handle<WorldBorder> border;
    /// Server clock of the go; -1 until the match goes live.
    double goTime = -1.0;
    /// A firefly bloom lasts while the server clock is below it.
    double fireflyBloomUntil = -1.0;
    double volcanoStart = -1.0;
    double bloodMoonUntil = -1.0;
    bool guardianArmed = false;
    /// Raised at every start of the match in this arena: a routine that belongs to an earlier run
    /// sees another number and ends, even when the arena was reserved again meanwhile.
    int runNumber = 0;
    // The objects spawned for this match; the reset destroys them on the network.
    std::vector<engine::Handle<engine::Object>> monsters;
    /// The objects players placed in this match.
    std::vector<engine::Handle<engine::Object>> placeables;
    std::vector<engine::Handle<engine::Object>> trees;
    /// Random chests, pets, camps, bonus chests and the items dropped during the match.
    std::vector<engine::Handle<engine::Object>> loot;
    std::vector<engine::Handle<engine::Object>> platforms;
    /// Announced impacts of every shower running in the match that have not landed yet.
    std::vector<MeteorShower::Impact> meteors;

    /// Entries of `players`, bots and the dead included.
    [[nodiscard]] int PlayerCount() const { return static_cast<int>(players.size()); }
    /// True while the server clock is below the blood moon's end.
    [[nodiscard]] bool BloodMoon(double serverClock) const { return serverClock < bloodMoonUntil; }
    /// Whole seconds since the go, 0 before it.
    [[nodiscard]] int SecondsSinceGo(double serverClock) const;
    /// Entries that exist, carry `Player` and are alive.
    [[nodiscard]] int GetAlivePlayerCount() const;
    [[nodiscard]] bool HasAlivePlayers() const { return GetAlivePlayerCount() > 0; }
    [[nodiscard]] bool Contains(const LobbyPlayer& player) const;
};

}  // namespace game
