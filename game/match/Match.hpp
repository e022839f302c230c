#pragma once

#include "engine/core/Handle.hpp"
#include "engine/math/Vector.hpp"

#include "game/lobby/GameMode.hpp"

#include <vector>

namespace engine {
class Object;
}

namespace game {

class LobbyPlayer;

/// The server's record of the match in one arena; it lives as long as the server and is reused
/// for every later match there. Server clock values are engine seconds since start.
struct Match {
    int matchId = 0;
    GameMode mode = GameMode::None;
    /// Whether members of one team may hurt each other; every match start sets it false.
    bool friendlyFireEnabled = false;
    std::vector<engine::Handle<LobbyPlayer>> players;
    engine::Vec3 centerPosition;
    /// A firefly bloom lasts while the server clock is below it.
    double fireflyBloomUntil = -1.0;
    double bloodMoonUntil = -1.0;
    /// The objects players placed in this match.
    std::vector<engine::Handle<engine::Object>> placeables;

    /// True while the server clock is below the blood moon's end.
    [[nodiscard]] bool BloodMoon(double serverClock) const { return serverClock < bloodMoonUntil; }
};

}  // namespace game
