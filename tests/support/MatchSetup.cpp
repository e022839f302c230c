/*
 * Puts player objects straight into a match or back into the lobby by writing the fields on both
 * sides: the match's own record and the components of each player. Components that an object lacks
 * are skipped, so partly built players can be seated too.
 */
#include "tests/support/MatchSetup.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"

#include "net/core/NetworkIdentity.hpp"

#include "game/combat/TeamIdentity.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/match/GameManager.hpp"
#include "game/match/Match.hpp"
#include "game/player/PlayerMove.hpp"

namespace testsupport {
namespace {

game::GameManager& RegistryOf(engine::World& server) {
    if (game::GameManager* manager = game::GameManager::Instance(server)) return *manager;
    engine::Object& object = server.CreateObject("GameManager");
    object.Add<net::NetworkIdentity>();
    return object.Add<game::GameManager>();
}

}  // namespace

game::Match& SeatInMatch(engine::World& server, int matchId, const std::vector<engine::Object*>& players,
                         game::GameMode mode, engine::Vec3 centre) {
    game::Match& match = RegistryOf(server).matches[matchId];
    match.matchId = matchId;
    match.mode = mode;
    match.friendlyFireEnabled = false;
    match.centerPosition = centre;
    // Seating the same match id again replaces its players instead of adding to them.
    match.players.clear();
    for (std::size_t slot = 0; slot < players.size(); ++slot) {
        engine::Object& player = *players[slot];
        auto* record = player.Get<game::LobbyPlayer>();
        // A player without this record is left out of match.players but still uses up a slot, so
        // the team numbers of those after it do not shift.
        if (record) {
            match.players.emplace_back(record);
            record->currentMatchId = matchId;
            record->currentMatchCenter = centre;
        }
        if (auto* team = player.Get<game::TeamIdentity>()) {
            const int number = static_cast<int>(slot);
            // Four players get teams 0, 1, 0, 1 in TeamDeathmatch and 0, 1, 2, 3 in other modes,
            // where each is alone.
            team->teamId = mode == game::GameMode::TeamDeathmatch ? number % 2 : number;
        }
        if (auto* move = player.Get<game::PlayerMove>()) move->SetCanMove(true);
    }
    return match;
}

void SeatInLobby(engine::Object& player) {
    if (auto* record = player.Get<game::LobbyPlayer>()) record->currentMatchId = -1;
    if (auto* team = player.Get<game::TeamIdentity>()) team->teamId = game::TeamIdentity::NoTeam;
}

}  // namespace testsupport
