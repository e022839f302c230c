/*
 * Runs a match on the server from the countdown through deaths and departures to the reset that
 * frees its arena. StartMatch freezes the players and launches routines that hold only a match id
 * and a run number, and look the record up again after waiting. A death or departure updates the
 * record and then runs the end test, which either leaves the match running or resets it, with
 * winners handled first if there are any. The records themselves belong to GameManager and are
 * reused, so the run number is what tells one match in an arena from the next.
 */
#include "game/match/MatchManager.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"
#include "engine/strings/CaseMapping.hpp"
#include "engine/strings/Utf8.hpp"

#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkServer.hpp"

#include "game/bots/BotSpawner.hpp"
#include "game/combat/CombatStats.hpp"
#include "game/combat/Health.hpp"
#include "game/combat/TeamIdentity.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/match/GameManager.hpp"
#include "game/match/Match.hpp"
#include "game/match/WorldBorder.hpp"
#include "game/player/PlayerAccount.hpp"
#include "game/player/PlayerMove.hpp"
#include "game/player/PlayerStats.hpp"
#include "game/ui/SceneInstance.hpp"

#include <algorithm>
#include <cmath>
#include <set>

namespace game {
namespace {

constexpr const char* Tag = "match";

// `feed` is the sentence sent to the players of the match, `killedBy` the short form kept on the
// dead player.
struct KillFeedLine {
    std::string feed;
    std::string killedBy;
};

// Works on whole code points, because raising the first byte alone would damage a letter that
// takes several bytes in UTF-8.
std::string FirstUpper(std::string_view text) {
    std::u32string points = engine::strings::DecodeUtf8(text);
    if (!points.empty()) points[0] = engine::strings::ToUpperInvariant(points[0]);
    return engine::strings::EncodeUtf8(points);
}

// The first matching row words the death; an attacker whose object is gone counts as none.
KillFeedLine WordDeath(const std::string& victim, const Health* health, const LobbyPlayer* killer,
                       const LobbyPlayer& dead) {
    const net::NetworkIdentity* attacker = health ? health->LastAttacker() : nullptr;
    // A player who caused their own death is not named as killer and falls through to the rows
    // below.
    if (killer && killer != &dead) {
        const std::string name = MatchManager::PlayerName(killer);
        return {victim + " was defeated by " + name + "!", "Defeated by " + name};
    }
    const bool byMonster = health && health->LastHitByMonster();
    if (byMonster) return {victim + " was defeated by a monster!", "Defeated by a monster"};
    // An attacker that no longer exists can still be named through the name stored with the last
    // hit.
    if (!attacker && health && health->LastAttackerName() && !health->LastAttackerName()->empty()) {
        const std::string& name = *health->LastAttackerName();
        return {victim + " was defeated by " + name + "!", "Defeated by " + name};
    }
    // The cause has to read as the end of a sentence: "frozen solid" gives "Ann was frozen solid!"
    // and "Frozen solid".
    if (!attacker && health && health->LastEnvironmentCause() && !health->LastEnvironmentCause()->empty()) {
        const std::string& cause = *health->LastEnvironmentCause();
        return {victim + " was " + cause + "!", FirstUpper(cause)};
    }
    // Without an attacker, a stored name or a cause the zone is blamed, also when the dead player
    // has no Health. The row after it is left for an attacker that is neither a monster nor
    // another player.
    if (!attacker) return {victim + " was caught by the zone!", "Caught by the zone"};
    return {victim + " was eliminated!", "Eliminated"};
}

void SetCanMove(LobbyPlayer& player, bool value) {
    if (auto* move = player.GetObject().Get<PlayerMove>()) move->SetCanMove(value);
}

}  // namespace

void MatchManager::Awake() { SceneInstance<MatchManager>::Set(*this); }

MatchManager* MatchManager::Instance(const engine::World& world) { return SceneInstance<MatchManager>::Get(world); }

double MatchManager::ServerClock() const { return GetWorld().GetTime().time; }

// Whole seconds since the go, at least 1; a match that never went live gives 1.
int MatchManager::SurvivalSeconds(const Match& match) const { return std::max(1, match.SecondsSinceGo(ServerClock())); }

// ---- Countdown and go ----

void MatchManager::StartMatch(Match* match) {
    // A second call for a running match does nothing, so the run number and the countdown stay
    // those of the first.
    if (!match || match->hasStarted) return;
    match->hasStarted = true;
    // Has to be raised before the routines below are started, since they are given this number to
    // recognise their own run.
    ++match->runNumber;
    match->bloodMoonUntil = -1.0;
    // Clears the go of the previous match in this arena; otherwise SecondsSinceGo would count from
    // that one during the countdown.
    match->goTime = -1.0;
    match->fireflyBloomUntil = -1.0;
    for (const engine::Handle<LobbyPlayer>& entry : match->players) {
        LobbyPlayer* player = entry.Get();
        if (!player) continue;
        SetCanMove(*player, false);
        if (const auto* account = player->GetObject().Get<PlayerAccount>()) player->userId = account->userId.Get();
    }
    // An absolute instant on the network server's clock, computed once so that all clients get the
    // same value. goTime, in contrast, is taken from the World's clock when the countdown has
    // passed.
    const double goInstant = net::NetworkContext::Of(GetWorld()).Server().Time() + StartCountdownSeconds;
    for (const engine::Handle<LobbyPlayer>& entry : match->players) {
        LobbyPlayer* player = entry.Get();
        // Entries without a client connection are passed over here.
        if (player && player->ConnectionToClient()) player->TargetMatchCountdown(nullptr, goInstant);
    }
    StartCoroutine(EnableMovementAfterDelay(match->matchId, match->runNumber));
    StartCoroutine(MonsterSpawnLoop(match->matchId, match->runNumber));
    StartCoroutine(MatchEvents(match->matchId, match->runNumber));
    StartOpeningEvent(*match);
}

// The go belongs to the run that started it: a match reset during its countdown, or its arena
// already reserved and started again, must not go live early.
engine::Task MatchManager::EnableMovementAfterDelay(int matchId, int runNumber) {
    co_await engine::Seconds(StartCountdownSeconds);
    GameManager* games = GameManager::Instance(GetWorld());
    Match* match = games ? games->GetMatch(matchId) : nullptr;
    // If run 3 is reset during its countdown and the arena starts again as run 4, the routine of
    // run 3 finds 4 in the record and ends. The hasStarted test covers the time between the two
    // runs.
    if (!match || !match->hasStarted || match->runNumber != runNumber) co_return;
    match->goTime = ServerClock();
    if (WorldBorder* border = match->border.Get()) border->StartMatch();
    for (const engine::Handle<LobbyPlayer>& entry : match->players) {
        if (LobbyPlayer* player = entry.Get()) SetCanMove(*player, true);
    }
}

// ---- Deaths ----

void MatchManager::OnPlayerDied(LobbyPlayer* deadPlayer) {
    if (!ServerGuard("MatchManager.OnPlayerDied")) return;
    if (!deadPlayer || deadPlayer->currentMatchId.Get() < 0) return;
    Match* match = FindMatch(*deadPlayer);
    // An end-screen player whose arena has been taken again is no entry of the new match.
    if (!match || !match->Contains(*deadPlayer)) return;

    // Counts on the dead player no longer being alive at this point: with four others left the
    // placement is 5.
    deadPlayer->matchPlacement = match->GetAlivePlayerCount() + 1;
    const Health* health = deadPlayer->Health();
    net::NetworkIdentity* attacker = health ? health->LastAttacker() : nullptr;
    // The attacker may be something other than a player, in which case there is no killer to
    // credit.
    LobbyPlayer* killer = attacker ? attacker->GetObject().Get<LobbyPlayer>() : nullptr;
    deadPlayer->matchSurvivedSeconds = SurvivalSeconds(*match);

    const KillFeedLine line = WordDeath(PlayerName(deadPlayer), health, killer, *deadPlayer);
    deadPlayer->matchKilledBy = line.killedBy;
    if (killer && killer != deadPlayer) {
        // The kill counts even if the killer has died meanwhile; the level below is given only to
        // a living one.
        killer->matchKills = killer->matchKills.Get() + 1;
        const Health* killerHealth = killer->Health();
        if (PlayerStats* stats = killer->Stats(); stats && killerHealth && killerHealth->IsAlive()) stats->AddLevel(1);
    }
    // Dead players remain entries until the reset, so they keep receiving the feed.
    for (const engine::Handle<LobbyPlayer>& entry : match->players) {
        LobbyPlayer* player = entry.Get();
        if (player && player->ConnectionToClient()) player->TargetKillFeed(nullptr, line.feed);
    }
    if (deadPlayer->ConnectionToClient()) {
        // Placement, survival time and cause of death are already stored on the player here,
        // before the gold is paid and the result built.
        const int gold = PayPerformanceGold(deadPlayer, match);
        deadPlayer->TargetShowDefeat(nullptr, deadPlayer->BuildMatchResult(false, gold, match->PlayerCount()));
    }
    UpdateBounty(*match, *deadPlayer, killer);
    UpdateAlivePlayerCount(match);
    if (deadPlayer->isBot.Get()) StartCoroutine(DespawnBotLater(deadPlayer, BotDespawnDelaySeconds));
    // Must stay last: it may reset the match, which empties the player list and destroys the
    // match's objects, so the steps above would find nothing to work on.
    CheckMatchEndState(*match);
}

void MatchManager::UpdateAlivePlayerCount(Match* match) {
    if (!ServerGuard("MatchManager.UpdateAlivePlayerCount")) return;
    if (!match) return;
    const int alive = match->GetAlivePlayerCount();
    engine::log::Info(Tag, "Match {0}: {1}/{2} players alive", match->matchId, alive, match->PlayerCount());
    for (const engine::Handle<LobbyPlayer>& entry : match->players) {
        if (LobbyPlayer* player = entry.Get())
            player->TargetUpdateAlivePlayerCount(nullptr, alive, match->PlayerCount());
    }
}

// The bot is held by handle over the wait, because its object may be destroyed before the delay is
// over, for instance by a reset.
engine::Task MatchManager::DespawnBotLater(engine::Handle<LobbyPlayer> bot, float delaySeconds) {
    co_await engine::Seconds(delaySeconds);
    BotSpawner::Of(GetWorld()).Despawn(bot.Get());
}

// ---- End test and departures ----

void MatchManager::CheckMatchEndState(Match& match) {
    std::vector<LobbyPlayer*> alive;
    for (const engine::Handle<LobbyPlayer>& entry : match.players) {
        LobbyPlayer* player = entry.Get();
        const Health* health = player ? player->Health() : nullptr;
        if (health && health->IsAlive()) alive.push_back(player);
    }
    const bool anyHuman = std::any_of(alive.begin(), alive.end(), [](const LobbyPlayer* p) { return !p->isBot.Get(); });
    // Covers both nobody left and only bots left. The match then ends without winners, and bots do
    // not fight it out among themselves.
    if (!anyHuman) {
        ResetMatch(match);
        return;
    }
    const auto teamOf = [](const LobbyPlayer* player) {
        const auto* team = player->GetObject().Get<TeamIdentity>();
        // Players without a TeamIdentity share the NoTeam value and so count as one team in the
        // test below.
        return team ? team->teamId.Get() : TeamIdentity::NoTeam;
    };
    std::set<int> teams;
    for (const LobbyPlayer* player : alive) teams.insert(teamOf(player));
    // At least one human lives here, so the set is never empty. Living teams 1, 1 and 2 keep the
    // match going; 2 and 2 end it.
    if (teams.size() != 1) return;
    const int winningTeam = *teams.begin();
    std::vector<LobbyPlayer*> winners;
    for (LobbyPlayer* player : alive) {
        if (teamOf(player) == winningTeam) winners.push_back(player);
    }
    // The winners must be handled before the reset, which clears the entries and frees the arena.
    HandleMatchEnd(match, winners);
    ResetMatch(match);
}

void MatchManager::OnPlayerLeft(LobbyPlayer* player, int matchId) {
    GameManager* games = GameManager::Instance(GetWorld());
    Match* match = games ? games->GetMatch(matchId) : nullptr;
    if (!match || !player) return;
    const engine::Handle<LobbyPlayer> handle(player);
    const auto found = std::find(match->players.begin(), match->players.end(), handle);
    // A player who was already removed stops here, so a repeated call does not run the end test
    // again.
    if (found == match->players.end()) return;
    // The entry has to go before the end test, or a player who left alive would still count as
    // living.
    match->players.erase(found);
    CheckMatchEndState(*match);
}

// ---- Reset ----

void MatchManager::ResetMatch(Match& match) {
    if (!ServerGuard("MatchManager.ResetMatch")) return;
    // Comes first because it reads the number of players, which the steps below clear.
    CombatStats::Of(GetWorld()).Flush(match.matchId, GameModeName(match.mode), static_cast<int>(match.players.size()),
                                      match.SecondsSinceGo(ServerClock()));
    // From here on RunningMatch returns none for this record, so routines that look it up that way
    // stop finding it.
    match.hasStarted = false;
    DestroyObjects(match.monsters);
    DestroyObjects(match.placeables);
    DestroyObjects(match.trees);
    DestroyObjects(match.loot);
    DestroyObjects(match.platforms);
    // Iterates over a copy, so that a despawn which changes match.players cannot invalidate the
    // loop.
    const std::vector<engine::Handle<LobbyPlayer>> entries = match.players;
    for (const engine::Handle<LobbyPlayer>& entry : entries) {
        LobbyPlayer* player = entry.Get();
        // Only bots are removed from the game; human players merely lose their entry in the match.
        if (player && player->isBot.Get()) BotSpawner::Of(GetWorld()).Despawn(player);
    }
    match.hasBots = false;
    match.botsToAdd = 0;
    match.players.clear();
    // Set last, because an unreserved record is a free arena and must not be offered before it has
    // been emptied.
    match.reserved = false;
}

void MatchManager::ReleaseMatch(Match* match) {
    if (!ServerGuard("MatchManager.ReleaseMatch")) return;
    if (match) ResetMatch(*match);
}

void MatchManager::DestroyObjects(std::vector<engine::Handle<engine::Object>>& objects) {
    if (!ServerGuard("MatchManager.DestroyObjects")) return;
    net::NetworkServer& server = net::NetworkContext::Of(GetWorld()).Server();
    for (const engine::Handle<engine::Object>& handle : objects) {
        // Objects already destroyed during the match leave empty handles behind, which are
        // skipped.
        if (engine::Object* object = handle.Get()) server.Destroy(*object);
    }
    objects.clear();
}

// ---- Look-ups and announcements ----

Match* MatchManager::MatchRecord(int matchId) const {
    GameManager* games = Games();
    return games ? games->GetMatch(matchId) : nullptr;
}

Match* MatchManager::RunningMatch(int matchId, int runNumber) const {
    Match* match = MatchRecord(matchId);
    // Needs both tests: hasStarted rules out a match that has been reset, the run number one that
    // has started again since.
    return match && match->hasStarted && match->runNumber == runNumber ? match : nullptr;
}

GameManager* MatchManager::Games() const { return GameManager::Instance(GetWorld()); }

Match* MatchManager::FindMatch(const LobbyPlayer& player) const {
    GameManager* games = GameManager::Instance(GetWorld());
    // A player in the lobby has the id -1, for which there is no record.
    return games ? games->GetMatch(player.currentMatchId.Get()) : nullptr;
}

std::string MatchManager::PlayerName(const LobbyPlayer* player) {
    const auto* account = player ? player->GetObject().Get<PlayerAccount>() : nullptr;
    // A missing account and an empty name are treated alike, so messages always have a name to
    // show.
    if (!account || account->playerName.Get().empty()) return DefaultPlayerName;
    return account->playerName.Get();
}

void MatchManager::AnnounceToMatch(int matchId, const std::string& message) {
    if (!ServerGuard("MatchManager.AnnounceToMatch")) return;
    GameManager* games = GameManager::Instance(GetWorld());
    if (Match* match = games ? games->GetMatch(matchId) : nullptr) Announce(*match, message);
}

void MatchManager::Announce(Match& match, const std::string& text) {
    for (const engine::Handle<LobbyPlayer>& entry : match.players) {
        LobbyPlayer* player = entry.Get();
        if (!player || !player->ServerGuard("MatchManager.Announce")) continue;
        // Only entries with a client connection receive the text; the others are left out.
        if (player->ConnectionToClient()) player->TargetEventAnnounce(nullptr, text);
    }
}

}  // namespace game
