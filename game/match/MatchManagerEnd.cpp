/*
 * Closes a match: pays the gold, marks the match as no longer started, sends each player his
 * result and posts a chat line about the winners. Winners are paid in a first loop and the others
 * in a second one through PayPerformanceGold. Both loops share matchGoldPaid and matchGoldEarned
 * on the player, which keep performance gold from being paid twice. The winners' loop has to run
 * first, because their results are built from the sum it leaves in matchGoldEarned.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"

#include "net/core/NetworkContext.hpp"

#include "game/chat/LocalPlayerChat.hpp"
#include "game/combat/TeamIdentity.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/match/Match.hpp"
#include "game/match/MatchManager.hpp"
#include "game/match/RewardManager.hpp"
#include "game/player/PlayerAccount.hpp"
#include "game/player/PlayerStats.hpp"

#include <algorithm>
#include <string>

namespace game {
namespace {

bool IsWinner(const std::vector<LobbyPlayer*>& winners, const LobbyPlayer* player) {
    return std::find(winners.begin(), winners.end(), player) != winners.end();
}

}  // namespace

int MatchManager::PayPerformanceGold(LobbyPlayer* player, Match* match) {
    if (!ServerGuard("MatchManager.PayPerformanceGold")) return 0;
    if (!player || !match) return 0;
    // A repeated call pays nothing and returns the stored sum, so a player paid earlier can be
    // passed in again for his result.
    if (player->matchGoldPaid) return player->matchGoldEarned;
    const int amount = RewardManager::GetPerformanceGold(player, match->PlayerCount());
    player->matchGoldEarned = amount;
    player->matchGoldPaid = true;
    auto* account = player->GetObject().Get<PlayerAccount>();
    if (account && amount > 0) account->ChangeGold(amount);
    return amount;
}

// Wins count only in matches without bots; there the win and its gold go to the backend in one
// call, elsewhere the gold goes through a plain gold change.
void MatchManager::HandleMatchEnd(Match& match, const std::vector<LobbyPlayer*>& winners) {
    const int reward = RewardManager::GetMatchGoldReward(&match);
    for (LobbyPlayer* winner : winners) {
        winner->RpcCelebrateVictory();
        PlayerStats* stats = winner->Stats();
        // Such a winner celebrates but gets no reward here; the second loop reports his
        // matchGoldEarned as it stands.
        if (winner->isBot.Get() || !stats) continue;
        int amount = reward;
        // Performance gold joins the reward only if it is still unpaid. With a reward of 50 and
        // performance gold of 20, an unpaid winner gets 70 now; one who already had the 20 gets
        // 50, and the addition to matchGoldEarned still brings his total to 70.
        if (!winner->matchGoldPaid) amount += RewardManager::GetPerformanceGold(winner, match.PlayerCount());
        winner->matchGoldPaid = true;
        winner->matchGoldEarned += amount;
        if (match.hasBots) {
            auto* account = winner->GetObject().Get<PlayerAccount>();
            if (account && amount > 0) account->ChangeGold(amount);
        } else {
            stats->AddWonMatchServer(1);
            stats->SaveWinToBackend(winner, amount);
        }
    }
    // From here on RunningMatch finds no running match for this run, which is how its routines
    // learn that they must end.
    match.hasStarted = false;
    for (const engine::Handle<LobbyPlayer>& entry : match.players) {
        LobbyPlayer* player = entry.Get();
        if (!player) continue;
        const bool won = IsWinner(winners, player);
        if (won) player->matchPlacement = 1;
        // A positive time stored earlier is kept, so a player who was out before the end does not
        // get the time of the whole match.
        if (player->matchSurvivedSeconds <= 0) player->matchSurvivedSeconds = SurvivalSeconds(match);
        // A winner's gold was settled above and is only read here; anyone else is paid now, or
        // keeps the sum he was paid before.
        const int gold = won ? player->matchGoldEarned : PayPerformanceGold(player, &match);
        player->TargetMatchEnded(nullptr, player->BuildMatchResult(won, gold, match.PlayerCount()));
    }
    AnnounceResult(match, winners);
}

void MatchManager::AnnounceResult(Match& match, const std::vector<LobbyPlayer*>& winners) {
    // The function is static, so the server check goes through the first winner. The empty test
    // must come before it, as front() needs an element; a match without winners posts no line.
    if (winners.empty() || !winners.front()->ServerGuard("MatchManager.AnnounceResult")) return;
    std::vector<std::string> names;
    for (const LobbyPlayer* winner : winners) {
        const auto* account = winner->GetObject().Get<PlayerAccount>();
        // Winners without an account or a name are left out, and if no name remains there is no
        // line at all.
        if (account && !account->playerName.Get().empty()) names.push_back(account->playerName.Get());
    }
    if (names.empty()) return;
    const std::string count = std::to_string(match.PlayerCount()) + " players";
    std::string line;
    if (match.mode == GameMode::TeamDeathmatch) {
        const auto* team = winners.front()->GetObject().Get<TeamIdentity>();
        // Team id 1 reads as red; any other id, or a first winner without a TeamIdentity, reads as
        // blue.
        line = (team && team->teamId.Get() == 1) ? "Team Red" : "Team Blue";
        line += " (";
        for (std::size_t index = 0; index < names.size(); ++index) line += (index ? ", " : "") + names[index];
        line += ") won a Team Deathmatch (" + count + ")!";
    } else {
        // Outside team mode only the first winner with a name is mentioned.
        line = names.front() + " won a Deathmatch (" + count + ")!";
    }
    LocalPlayerChat::BroadcastSystem(winners.front()->GetWorld(), line);
}

}  // namespace game
