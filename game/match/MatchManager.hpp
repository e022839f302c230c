#pragma once

#include "engine/core/Handle.hpp"
#include "engine/core/Task.hpp"

#include "net/core/NetworkBehaviour.hpp"

#include <string>
#include <vector>

namespace engine {
class Object;
class World;
}  // namespace engine

namespace game {

class LobbyPlayer;
class NetworkChest;
struct Match;

/// The server's one object that carries every match from its countdown to its reset: the go,
/// deaths and departures, the end test, results and rewards (MatchManagerEnd.cpp). Routines of a
/// match hold its id and run number and end when the record has moved on to another run.
class MatchManager final : public net::NetworkBehaviour {
public:
    static constexpr int MaxMonstersPerMatch = 24;
    static constexpr float StartCountdownSeconds = 4.0f;
    static constexpr float BotDespawnDelaySeconds = 3.0f;
    static constexpr const char* DefaultPlayerName = "Player";
    static constexpr int BountyKillsSmall = 1;
    static constexpr int BountyKillsLarge = 2;

    void Awake() override;

    /// The last match manager created in the World, or none.
    [[nodiscard]] static MatchManager* Instance(const engine::World& world);

    // Lifecycle
    /// Starts the countdown and the match's routines; nothing for none or a started match.
    void StartMatch(Match* match);
    /// Server: death handling, then the end test.
    void OnPlayerDied(LobbyPlayer* deadPlayer);
    /// Server: every match player is told the alive and total counts.
    void UpdateAlivePlayerCount(Match* match);
    void CheckMatchEndState(Match& match);
    /// A player left the match with that id (his match state already reset).
    void OnPlayerLeft(LobbyPlayer* player, int matchId);
    /// Server: a giant chest has dropped its loot for that opener (the guardian's cue).
    void OnGiantChestOpened(NetworkChest& chest, engine::Object& opener);
    /// Server: clears the match and frees its arena.
    void ResetMatch(Match& match);
    /// Server: the reset of a match that never started; nothing for none.
    void ReleaseMatch(Match* match);
    /// Server: destroys every object of the list that still exists, then empties it.
    void DestroyObjects(std::vector<engine::Handle<engine::Object>>& objects);
    [[nodiscard]] Match* FindMatch(const LobbyPlayer& player) const;
    /// The account name, or "Player" without an account or name.
    [[nodiscard]] static std::string PlayerName(const LobbyPlayer* player);
    /// Server: the announcement to the match with that id.
    void AnnounceToMatch(int matchId, const std::string& message);
    /// Server: the text to every player of the match that has a client connection.
    static void Announce(Match& match, const std::string& text);

    // End and rewards (MatchManagerEnd.cpp)
    /// Server: the performance gold, paid once per match; returns what was earned.
    int PayPerformanceGold(LobbyPlayer* player, Match* match);
    void HandleMatchEnd(Match& match, const std::vector<LobbyPlayer*>& winners);
    /// Server: the system chat line naming the winners.
    static void AnnounceResult(Match& match, const std::vector<LobbyPlayer*>& winners);

    // Bounty (MatchManagerBounty.cpp)
    /// Server, after a death: settles the dead player's bounty, then gives it to a new sole leader
    /// in kills; `killer` may be none or the dead player himself.
    void UpdateBounty(Match& match, LobbyPlayer& dead, LobbyPlayer* killer);
    /// Server: the bounty goes to that entry alone, and every match player is told.
    void SetBounty(Match& match, LobbyPlayer& holder);
    /// Server, for tests: every live match gives the bounty at once (bots first); returns how many.
    int SetBountyForTest();

private:
    engine::Task EnableMovementAfterDelay(int matchId, int runNumber);
    engine::Task DespawnBotLater(engine::Handle<LobbyPlayer> bot, float delaySeconds);
    [[nodiscard]] double ServerClock() const;
    [[nodiscard]] int SurvivalSeconds(const Match& match) const;
};

}  // namespace game
