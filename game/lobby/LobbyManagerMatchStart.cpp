/*
 * Starts a match in two stages with a hold between them. StartMatchServer creates the match, marks
 * its players as being prepared and launches the coroutine. StartMatchDelayed finds the match
 * again by id, drops players who have gone, lifts the mark and either starts the match or releases
 * it. While the mark is set, LobbyPlayer refuses to become ready.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"

#include "net/core/NetworkContext.hpp"

#include "game/lobby/LobbyManager.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/match/GameManager.hpp"
#include "game/match/Match.hpp"
#include "game/match/MatchManager.hpp"

namespace game {
namespace {

constexpr const char* Tag = "lobby";

bool ServerActive(engine::World& world, const char* method) {
    if (net::NetworkContext::Of(world).IsServerActive()) return true;
    engine::log::Warn("net", "[Server] function '{}' called when server was not active", method);
    return false;
}

}  // namespace

void LobbyManager::StartMatchServer(std::vector<engine::Handle<LobbyPlayer>> players, GameMode mode, int bots) {
    if (!ServerActive(GetWorld(), "LobbyManager.StartMatchServer")) return;
    GameManager* games = GameManager::Instance(GetWorld());
    // The parameter hides the registry member of the same name, so only the given players are
    // moved into the match. The later loop reads match->players because this list has been given
    // away.
    Match* match = games ? games->CreateMatch(std::move(players), mode) : nullptr;
    // Leaving here has touched no player's ready state or preparation mark.
    if (!match) return;
    match->botsToAdd = bots;
    for (const engine::Handle<LobbyPlayer>& entry : match->players) {
        LobbyPlayer* player = entry.Get();
        if (!player) continue;
        player->TargetPrepareMatchStart(nullptr);
        player->isReady = false;
        player->isMatchBeingPrepared = true;
    }
    // Only the id crosses the hold, since the match may no longer exist when the coroutine
    // resumes.
    StartCoroutine(StartMatchDelayed(match->matchId));
}

// Players who left during the hold are gone from the list; when none is left the arena is free.
engine::Task LobbyManager::StartMatchDelayed(int matchId) {
    co_await engine::Seconds(MatchStartHoldSeconds);
    GameManager* games = GameManager::Instance(GetWorld());
    Match* match = games ? games->GetMatch(matchId) : nullptr;
    if (!match) co_return;
    // This has to come before the next loop, which dereferences each handle without testing it.
    std::erase_if(match->players, [](const engine::Handle<LobbyPlayer>& entry) { return !entry.Get(); });
    for (const engine::Handle<LobbyPlayer>& entry : match->players) entry->isMatchBeingPrepared = false;
    MatchManager* manager = MatchManager::Instance(GetWorld());
    if (match->players.empty()) {
        engine::log::Info(Tag, "[Match] Match {0}: alle Spieler vor dem Start gegangen – Arena wieder frei.", matchId);
        if (manager) manager->ReleaseMatch(match);
        co_return;
    }
    // The games pointer can't be null here, because a match was obtained through it.
    games->StartMatch(*match);
    if (manager) manager->UpdateAlivePlayerCount(match);
}

}  // namespace game
