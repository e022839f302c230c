#pragma once

#include "engine/math/Vector.hpp"

#include "game/lobby/GameMode.hpp"

#include <vector>

namespace engine {
class Object;
class World;
}  // namespace engine

namespace game {
struct Match;
}

namespace testsupport {

/// Registers a match on the server World (adding the match registry when the scene has none) and
/// seats the given server-side player objects in it as a match start would: match id, centre,
/// team number by list position (modulo 2 in the team mode) and, where the object moves, free
/// movement.
game::Match& SeatInMatch(engine::World& server, int matchId, const std::vector<engine::Object*>& players,
                         game::GameMode mode = game::GameMode::Deathmatch, engine::Vec3 centre = {});

/// Back to the lobby: match id -1, no team.
void SeatInLobby(engine::Object& player);

}  // namespace testsupport
