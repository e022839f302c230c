#pragma once

#include "net/core/NetworkBehaviour.hpp"

#include "game/match/Match.hpp"

#include <map>

namespace engine {
class World;
}

namespace game {

/// The match server's registry of arenas and their match records (one object in the game scene).
class GameManager final : public net::NetworkBehaviour {
public:
    void Awake() override;
    void OnStartServer() override;

    /// The registry of this World, or none.
    [[nodiscard]] static GameManager* Instance(const engine::World& world);

    /// The match registered under that id, or none (-1, the lobby, included).
    [[nodiscard]] Match* GetMatch(int matchId);
    [[nodiscard]] const Match* GetMatch(int matchId) const;

    /// Every match ever created, keyed by id; entries are never removed.
    std::map<int, Match> matches;
    int nextMatchId = 0;

private:
    void LinkPlaceables();
};

}  // namespace game
