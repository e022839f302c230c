/*
 * Answers the bag's questions about life, matches and lobby state through optional callbacks, with
 * a fixed default for each unset one.
 */
#include "game/player/PlayerInventoryLinks.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"

#include "game/lobby/LobbyPlayer.hpp"

namespace game {

PlayerInventoryLinks& PlayerInventoryLinks::Of(engine::World& world) { return world.Service<PlayerInventoryLinks>(); }

bool PlayerInventoryLinks::IsAlive(const engine::Object& character) const { return !isAlive || isAlive(character); }

std::vector<engine::Handle<engine::Object>>* PlayerInventoryLinks::PlaceablesOf(int matchId) const {
    return placeablesOf ? placeablesOf(matchId) : nullptr;
}

// Without a LobbyPlayer the defaults apply: not in a match, match id -1. The result is a copy and
// does not follow later changes.
LobbyState LobbyStateOf(const engine::Object& player) {
    const auto* lobby = player.Get<LobbyPlayer>();
    if (!lobby) return {};
    return {.hasLobbyPlayer = true, .isInMatch = lobby->IsInMatch(), .currentMatchId = lobby->currentMatchId.Get()};
}

}  // namespace game
