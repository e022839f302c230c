/*
 * Keeps a bounty on the player who alone leads a match in kills, and rewards whoever brings that
 * player down. A death first settles a bounty on the dead player, then looks for a new holder
 * among the living. That order matters, because SetBounty clears the flag of every entry but the
 * new holder, and the claim would be lost. The state is the players' hasBounty and matchKills; the
 * manager itself holds none.
 */
#include "game/match/MatchManager.hpp"

#include "engine/core/Object.hpp"

#include "game/combat/Health.hpp"
#include "game/combat/TeamIdentity.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/match/GameManager.hpp"
#include "game/match/Match.hpp"
#include "game/player/PlayerStats.hpp"

#include <algorithm>

namespace game {
namespace {

/// Entries that still exist and are alive, in list order.
std::vector<LobbyPlayer*> AliveEntries(const Match& match) {
    std::vector<LobbyPlayer*> alive;
    for (const engine::Handle<LobbyPlayer>& entry : match.players) {
        LobbyPlayer* player = entry.Get();
        // A handle can outlive its player, and a player without a Health counts as not alive.
        const Health* health = player ? player->Health() : nullptr;
        if (health && health->IsAlive()) alive.push_back(player);
    }
    return alive;
}

bool SameTeam(const LobbyPlayer& a, const LobbyPlayer& b) {
    // A player without a TeamIdentity is on nobody's team, so the bounty text tells him to hunt
    // rather than protect.
    const auto* first = a.GetObject().Get<TeamIdentity>();
    const auto* second = b.GetObject().Get<TeamIdentity>();
    return first && second && first->teamId.Get() == second->teamId.Get();
}

}  // namespace

void MatchManager::UpdateBounty(Match& match, LobbyPlayer& dead, LobbyPlayer* killer) {
    if (!ServerGuard("MatchManager.UpdateBounty")) return;
    // Taken once and used for both the settlement and the new leader. Only Health decides who is
    // in it, so the death must be recorded there before this call.
    const std::vector<LobbyPlayer*> alive = AliveEntries(match);
    if (dead.hasBounty.Get()) {
        dead.hasBounty = false;
        // With fewer than two left the bounty just ends, without a word.
        if (alive.size() >= 2) {
            std::string message;
            // Only a kill by somebody else is a claim; without a killer, or with the dead player
            // as his own, there is no reward.
            if (killer && killer != &dead) {
                if (GameManager* games = GameManager::Instance(GetWorld()))
                    games->SpawnBonusChest(match.matchId, dead.GetObject().Position(), false);
                // The level goes only to a killer who is among the living himself. One who is not
                // still gets the message, and the chest does not depend on it.
                if (PlayerStats* stats = killer->Stats(); stats && std::ranges::find(alive, killer) != alive.end())
                    stats->AddLevel(1);
                message = PlayerName(killer) + " claimed the bounty on " + PlayerName(&dead) + "!";
            } else {
                message = "The bounty on " + PlayerName(&dead) + " is gone!";
            }
            Announce(match, message);
        }
    }
    if (alive.size() < 2) return;
    int most = 0;
    for (const LobbyPlayer* player : alive) most = std::max(most, player->matchKills.Get());
    const auto holder = std::ranges::find_if(alive, [](const LobbyPlayer* player) { return player->hasBounty.Get(); });
    // A tie leaves the bounty where it is: with the holder and a rival both on 3 kills nothing
    // changes. If the rival reaches 4 the bounty moves, but if two rivals stand on 4 the
    // sole-leader test below stops it and the old holder keeps it.
    if (holder != alive.end() && (*holder)->matchKills.Get() >= most) return;
    // One kill is enough with up to four players, from five on it takes two. In a match of six,
    // kills of 2, 1 and 0 give a bounty, while 2, 2 and 0 give none.
    const int threshold = match.PlayerCount() <= 4 ? BountyKillsSmall : BountyKillsLarge;
    const auto leaders =
        std::ranges::count_if(alive, [most](const LobbyPlayer* player) { return player->matchKills.Get() == most; });
    if (most < threshold || leaders != 1) return;
    const auto leader =
        std::ranges::find_if(alive, [most](const LobbyPlayer* player) { return player->matchKills.Get() == most; });
    SetBounty(match, **leader);
}

void MatchManager::SetBounty(Match& match, LobbyPlayer& holder) {
    if (!ServerGuard("MatchManager.SetBounty")) return;
    for (const engine::Handle<LobbyPlayer>& entry : match.players) {
        if (LobbyPlayer* player = entry.Get()) player->hasBounty = player == &holder;
    }
    const std::string name = PlayerName(&holder);
    for (const engine::Handle<LobbyPlayer>& entry : match.players) {
        LobbyPlayer* player = entry.Get();
        if (!player || !player->ConnectionToClient()) continue;
        // The holder has to be tested first, since with a TeamIdentity he would count as his own
        // teammate.
        if (player == &holder) {
            player->TargetEventAnnounce(nullptr, "There is a bounty on YOU! Everyone sees you!");
        } else if (SameTeam(*player, holder)) {
            player->TargetEventAnnounce(nullptr, "Bounty on " + name + "! Protect your teammate!");
        } else {
            player->TargetEventAnnounce(nullptr, "Bounty on " + name + "! Hunt them for a reward!");
        }
    }
}

int MatchManager::SetBountyForTest() {
    if (!ServerGuard("MatchManager.SetBountyForTest")) return 0;
    GameManager* games = GameManager::Instance(GetWorld());
    if (!games) return 0;
    int acted = 0;
    for (Match* match : games->AllMatches()) {
        if (!match->hasStarted || match->goTime < 0.0) continue;
        std::vector<LobbyPlayer*> alive = AliveEntries(*match);
        // Order within bots and within the rest is kept, so the pick is the first living bot, or
        // the first living entry if there is none. Kills and threshold play no part.
        std::stable_partition(alive.begin(), alive.end(),
                              [](const LobbyPlayer* player) { return player->isBot.Get(); });
        if (alive.empty()) continue;
        SetBounty(*match, *alive.front());
        ++acted;
    }
    return acted;
}

}  // namespace game
