/*
 * Groups ready lobby players into matches on the server. Two timers in Update drive it: one starts
 * matches between waiting players, the other fills up with bots when too few units have waited
 * long enough. Both work on units, a single player or a duo that must stay together, and both ask
 * ArenaFreeFor before handing the players to the lobby. The class remembers who has been told that
 * the arenas are busy and since when each mode has been short of players.
 */
#include "game/match/MatchmakingManager.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"

#include "net/core/NetworkContext.hpp"

#include "game/lobby/LobbyManager.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/match/GameManager.hpp"
#include "game/ui/SceneInstance.hpp"

#include <algorithm>
#include <cmath>

namespace game {
namespace {

constexpr const char* Tag = "bots";

// Bots never queue on their own account; they join only as filling.
bool IsQueued(const LobbyPlayer* player, GameMode mode) {
    return player && !player->isBot.Get() && player->isReady.Get() && !player->IsInMatch() &&
           player->SelectedMode.Get() == mode;
}

}  // namespace

void MatchmakingManager::Awake() { SceneInstance<MatchmakingManager>::Set(*this); }

MatchmakingManager* MatchmakingManager::Instance(const engine::World& world) {
    return SceneInstance<MatchmakingManager>::Get(world);
}

bool MatchmakingManager::IsServerActive() const { return net::NetworkContext::Of(GetWorld()).IsServerActive(); }

void MatchmakingManager::Update() {
    if (!IsServerActive()) return;
    const float delta = GetWorld().GetTime().deltaTime;
    checkTimer += delta;
    if (checkTimer >= CheckInterval) {
        // Resetting to zero drops any overshoot, so one long frame leads to a single check, not
        // several in a row.
        checkTimer = 0.0;
        CheckStartMatch();
    }
    botTimer += delta;
    if (botTimer >= BotCheckInterval) {
        botTimer = 0.0f;
        // When both timers fire in one frame, the regular match check has already run, so bots
        // come second.
        CheckBotFill(GameMode::Deathmatch, BotMatchSizeDM);
        CheckBotFill(GameMode::TeamDeathmatch, BotMatchSizeTDM);
    }
}

// Taking the larger value means a call can only bring the next check forward; repeated calls do
// not postpone it.
void MatchmakingManager::CheckSoon() { checkTimer = std::max(checkTimer, SoonTimer); }

// A duo is one unit only when both name each other and both are ready for the mode; a duo whose
// partner is not ready waits as a whole.
std::vector<MatchmakingManager::Unit> MatchmakingManager::ReadyUnits(GameMode mode) const {
    std::vector<Unit> units;
    const LobbyManager* lobby = LobbyManager::Instance(GetWorld());
    if (!lobby) return units;
    std::set<const LobbyPlayer*> seen;
    for (LobbyPlayer* player : lobby->GetPlayers()) {
        if (!IsQueued(player, mode) || seen.contains(player)) continue;
        seen.insert(player);
        LobbyPlayer* partner = player->Partner();
        // The link has to be mutual. If the partner names someone else, the player falls through
        // and queues alone.
        if (partner && partner->partnerNetId.Get() == player->NetId()) {
            // Marked as seen even if the duo is not ready, so the partner cannot turn up later in
            // the loop as a single unit.
            seen.insert(partner);
            if (partner->isReady.Get() && partner->IsInLobby() && partner->SelectedMode.Get() == mode)
                units.push_back({player, partner});
            continue;
        }
        units.push_back({player});
    }
    return units;
}

// Fills the match in list order without splitting a unit. One that does not fit is skipped, and a
// later, smaller one may still take the room: with maxPlayers 4, units of 1, 2, 2 and 1 give the
// first, second and fourth.
std::vector<LobbyPlayer*> MatchmakingManager::TakeUnits(const std::vector<Unit>& units) const {
    std::vector<LobbyPlayer*> taken;
    int unitsTaken = 0;
    for (const Unit& unit : units) {
        if (static_cast<int>(taken.size() + unit.size()) > maxPlayers) continue;
        taken.insert(taken.end(), unit.begin(), unit.end());
        ++unitsTaken;
    }
    // The minimum counts units, not players: with minPlayers 2, a lone duo is not enough.
    if (unitsTaken < minPlayers) return {};
    return taken;
}

// Besides answering, this tells connected players that they must wait. Without a GameManager the
// answer is yes.
bool MatchmakingManager::ArenaFreeFor(const std::vector<LobbyPlayer*>& players) {
    const GameManager* games = GameManager::Instance(GetWorld());
    if (!games || games->HasFreeArena()) return true;
    for (LobbyPlayer* player : players) {
        if (!player || !player->ConnectionToClient()) continue;
        // The insert succeeds only the first time, so the message is not repeated at every check.
        if (!waitingNotified.insert(player->NetId()).second) continue;
        player->TargetKillFeed(nullptr, BusyMessage);
    }
    return false;
}

void MatchmakingManager::CheckStartMatch() {
    for (const GameMode mode : {GameMode::Deathmatch, GameMode::TeamDeathmatch}) {
        const std::vector<LobbyPlayer*> players = TakeUnits(ReadyUnits(mode));
        if (!players.empty() && ArenaFreeFor(players)) StartMatch(players, mode, 0);
    }
    const LobbyManager* lobby = LobbyManager::Instance(GetWorld());
    const std::vector<LobbyPlayer*> present = lobby ? lobby->GetPlayers() : std::vector<LobbyPlayer*>{};
    // Forgets those who have left or are no longer ready, so they are told again if they queue up
    // later and the arenas are still full.
    std::erase_if(waitingNotified, [&present](std::uint32_t netId) {
        return std::none_of(present.begin(), present.end(), [netId](const LobbyPlayer* player) {
            return player->NetId() == netId && player->isReady.Get();
        });
    });
}

// The wait belongs to the mode, not to a unit: one lone unit taking another's place keeps it.
void MatchmakingManager::CheckBotFill(GameMode mode, int matchSize) {
    if (!LobbyManager::Instance(GetWorld())) return;
    const std::vector<Unit> units = ReadyUnits(mode);
    std::vector<LobbyPlayer*> players;
    for (const Unit& unit : units) players.insert(players.end(), unit.begin(), unit.end());
    const int unitCount = static_cast<int>(units.size());
    // Bots are for a mode with at least one unit but too few for a regular match. Leaving that
    // range clears the start time, so a later shortage waits the full delay again.
    if (!fillWithBots || unitCount < 1 || unitCount >= minPlayers) {
        aloneSince.erase(mode);
        return;
    }
    const double now = GetWorld().GetTime().time;
    const auto since = aloneSince.find(mode);
    if (since == aloneSince.end()) {
        aloneSince[mode] = now;
        return;
    }
    // The delay is tested first, so the busy message is not sent from here before the wait is
    // over. With no free arena the start time stays, and the next bot check tries again.
    if (now - since->second < BotFillDelay || !ArenaFreeFor(players)) return;
    aloneSince.erase(since);
    // A match size of 4 with a duo gives 2 bots; a size of 2 would give none, so the minimum of
    // one applies.
    const int bots = std::max(1, matchSize - static_cast<int>(players.size()));
    engine::log::Info(Tag, "[Bots] {0} Spieler wartet seit {1} s ({2}) – Match mit {3} Bots.", players.size(),
                      static_cast<int>(BotFillDelay), GameModeName(mode), bots);
    StartMatch(players, mode, bots);
}

// Without a lobby the request is dropped, and the players simply remain queued.
void MatchmakingManager::StartMatch(const std::vector<LobbyPlayer*>& players, GameMode mode, int bots) {
    LobbyManager* lobby = LobbyManager::Instance(GetWorld());
    if (!lobby) return;
    std::vector<engine::Handle<LobbyPlayer>> handles(players.begin(), players.end());
    lobby->StartMatchServer(std::move(handles), mode, bots);
}

}  // namespace game
