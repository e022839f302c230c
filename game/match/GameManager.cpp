/*
 * Hands out arenas to matches on the server and sets up everything a round needs before it begins.
 * CreateMatch reserves a record, and StartMatch later fills its arena: it deals slots on a circle,
 * seats humans and then bots on platforms, spawns chests, trees, monsters, pets and camps, and
 * finally passes the match to MatchManager. The Match record is the shared state, as each step
 * reads the centre or appends players and platforms to it. A slot number fixes both the place on
 * the circle and, in the team modes, the team.
 */
#include "game/match/GameManager.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"

#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkServer.hpp"

#include "game/bots/BotSpawner.hpp"
#include "game/combat/TeamIdentity.hpp"
#include "game/data/ItemDatabase.hpp"
#include "game/drop_loot/NetworkChest.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/match/MatchManager.hpp"
#include "game/match/StartPlatform.hpp"
#include "game/match/WorldBorder.hpp"
#include "game/model/EquippableItemSO.hpp"
#include "game/player/NetworkEquipment.hpp"
#include "game/player/PlayerInventoryLinks.hpp"
#include "game/player/PlayerMove.hpp"
#include "game/player/PlayerStats.hpp"
#include "game/ui/SceneInstance.hpp"

#include <array>
#include <cmath>
#include <numbers>

namespace game {
namespace {

constexpr const char* Tag = "match";

void ForbidMovement(LobbyPlayer& player) {
    if (auto* move = player.GetObject().Get<PlayerMove>()) move->SetCanMove(false);
}

}  // namespace

void GameManager::Awake() {
    SceneInstance<GameManager>::Set(*this);
    LinkPlaceables();
}

void GameManager::OnStartServer() { SceneInstance<GameManager>::Set(*this); }

GameManager* GameManager::Instance(const engine::World& world) { return SceneInstance<GameManager>::Get(world); }

// ---- Arenas and records ----

Match* GameManager::CreateMatch(std::vector<engine::Handle<LobbyPlayer>> players, GameMode mode) {
    if (!ServerGuard("GameManager.CreateMatch")) return nullptr;
    Match* taken = nullptr;
    // Records that are no longer reserved are used again first; a new arena is opened only when
    // there is none.
    for (auto& [id, match] : matches) {
        if (!match.reserved) {
            taken = &match;
            break;
        }
    }
    if (!taken && nextMatchId < ArenaCount()) {
        // The id doubles as the index into matchAreas in StartMatch, so it must stay below
        // ArenaCount().
        taken = &matches[nextMatchId];
        taken->matchId = nextMatchId;
        ++nextMatchId;
    }
    if (!taken) {
        engine::log::Warn(Tag, "[Match] Alle {0} Arenen belegt – kein neues Match.", ArenaCount());
        return nullptr;
    }
    taken->players = std::move(players);
    taken->hasStarted = false;
    taken->reserved = true;
    taken->mode = mode;
    return taken;
}

Match* GameManager::GetMatch(int matchId) {
    const auto found = matches.find(matchId);
    return found == matches.end() ? nullptr : &found->second;
}

const Match* GameManager::GetMatch(int matchId) const {
    const auto found = matches.find(matchId);
    return found == matches.end() ? nullptr : &found->second;
}

// Mirrors the two ways CreateMatch finds an arena, a released record or an unused id; change both
// together.
bool GameManager::HasFreeArena() const {
    if (!ServerGuard("GameManager.HasFreeArena")) return false;
    for (const auto& [id, match] : matches) {
        if (!match.reserved) return true;
    }
    return nextMatchId < ArenaCount();
}

std::vector<Match*> GameManager::AllMatches() {
    std::vector<Match*> all;
    for (auto& [id, match] : matches) all.push_back(&match);
    return all;
}

// A rung whose template is unset passes its share on; the last two have no rung below them, so an
// unset one gives no template and the caller spawns nothing.
std::string GameManager::RandomMonsterPrefab() {
    // One draw runs down the rungs, so each limit is cumulative: with all templates set, the bat's
    // share is 0.24 - 0.06 = 0.18. A draw of 0.1 gives the bat, or the slime if the bat is unset.
    const float draw = GetWorld().random.Value();
    if (!cyclopsPrefab.empty() && draw < 0.06f) return cyclopsPrefab;
    if (!batPrefab.empty() && draw < 0.24f) return batPrefab;
    if (!slimePrefab.empty() && draw < 0.45f) return slimePrefab;
    if (draw < 0.7f) return ninjaPrefab;
    return skeletonPrefab;
}

// The bag places objects into the list of the placer's match.
void GameManager::LinkPlaceables() {
    engine::World& world = GetWorld();
    PlayerInventoryLinks::Of(world).placeablesOf =
        [&world](int matchId) -> std::vector<engine::Handle<engine::Object>>* {
        // Looked up on each call instead of captured, so the link follows whichever manager is
        // current and gives null when the manager or the match is gone.
        GameManager* manager = Instance(world);
        Match* match = manager ? manager->GetMatch(matchId) : nullptr;
        return match ? &match->placeables : nullptr;
    };
}

// ---- Match set-up ----

void GameManager::StartMatch(Match& match) {
    if (!ServerGuard("GameManager.StartMatch")) return;
    engine::log::Info(Tag, "Match {0} startet", match.matchId);
    engine::Object* arena =
        match.matchId >= 0 && match.matchId < ArenaCount() ? matchAreas[match.matchId].Get() : nullptr;
    if (!arena) {
        engine::log::Error(Tag, "[Match] Keine Arena für Match {0} (Arenen: {1}).", match.matchId, ArenaCount());
        // Left reserved, the arena would be lost for the life of the server.
        if (MatchManager* manager = MatchManager::Instance(GetWorld())) manager->ReleaseMatch(&match);
        return;
    }
    arena->SetActive(true);
    // Must be set before players are seated, because platform positions are computed from it.
    match.centerPosition = arena->Position();

    const int humanCount = match.PlayerCount();
    const int total = humanCount + std::max(0, match.botsToAdd);
    // One slot per participant, humans first and bots after them. With 3 humans and 2 bots, slots
    // 0 to 4 are dealt: entries 0 to 2 go to the humans, 3 and 4 to the bots.
    const std::vector<int> slots =
        match.mode == GameMode::TeamDeathmatch ? TeamSlots(match.players, total) : ShuffledSlots(total);
    const std::vector<engine::Handle<LobbyPlayer>> humans = match.players;
    for (int index = 0; index < humanCount; ++index) {
        if (LobbyPlayer* player = humans[index].Get()) SetupPlayerForMatch(*player, slots[index], total, match);
    }
    match.hasBots = match.botsToAdd > 0;
    SpawnBots(match, slots, humanCount);
    // Cleared only after SpawnBots and hasBots have read it.
    match.botsToAdd = 0;
    // The record may come from an earlier match, and PlatformFinished only counts up.
    match.finishedPlatforms = 0;
    for (const engine::Handle<LobbyPlayer>& entry : match.players) {
        if (LobbyPlayer* player = entry.Get()) ForbidMovement(*player);
    }
    SpawnRandomChests(match);
    CloseFixedChests(*arena);
    SpawnRandomTrees(match);
    SpawnRandomMonsters(match);
    SpawnWildPets(match);
    match.border = arena->GetInChildren<WorldBorder>(true);
    if (WorldBorder* border = match.border.Get()) border->Setup(match);
    SpawnCamps(match);
    // Runs after humans and bots are seated, since seating them is what fills the platform list.
    StartPlatformAnimations(match);
    match.friendlyFireEnabled = false;
    // Comes last, so MatchManager receives the match with its players, border and camps already in
    // place.
    if (MatchManager* manager = MatchManager::Instance(GetWorld())) manager->StartMatch(&match);
}

std::vector<int> GameManager::ShuffledSlots(int total) {
    std::vector<int> slots;
    for (int slot = 0; slot < total; ++slot) slots.push_back(slot);
    GetWorld().random.Shuffle(slots);
    return slots;
}

void GameManager::SpawnBots(Match& match, const std::vector<int>& slots, int humanCount) {
    std::vector<std::string> usedNames;
    const int total = static_cast<int>(slots.size());
    for (int bot = 0; bot < match.botsToAdd; ++bot) {
        const int slot = slots[humanCount + bot];
        const engine::Vec3 position = GetPlatformSpawnPosition(match.centerPosition, slot, total);
        LobbyPlayer* spawned = BotSpawner::Of(GetWorld()).Spawn(position, match, &usedNames);
        // A failed spawn leaves its slot empty; the total stays as it was, so the others keep
        // their spacing on the circle.
        if (!spawned) continue;
        match.players.emplace_back(spawned);
        SetupPlayerForMatch(*spawned, slot, total, match);
    }
}

// Deals slots so that partners share a team where there is room and the teams stay close in size.
// The result lists the humans' slots in the order of the input, then the remaining slots for the
// bots.
std::vector<int> GameManager::TeamSlots(const std::vector<engine::Handle<LobbyPlayer>>& humans, int total) {
    engine::Random& random = GetWorld().random;
    std::array<std::vector<int>, 2> free;
    // Even slots are team 0 and odd slots team 1, the same rule SetupPlayerForMatch applies. A
    // total of 5 gives {0, 2, 4} and {1, 3}.
    for (int slot = 0; slot < total; ++slot) free[slot % 2].push_back(slot);
    random.Shuffle(free[0]);
    random.Shuffle(free[1]);
    const auto take = [&free](int team) {
        // Falls back to the other team when the wanted one is full. At least one slot must still
        // be free in either list.
        std::vector<int>& list = free[team].empty() ? free[1 - team] : free[team];
        const int slot = list.front();
        list.erase(list.begin());
        return slot;
    };
    // The team with more free slots comes next; a tie goes to team 0.
    const auto preferred = [&free] { return free[0].size() < free[1].size() ? 1 : 0; };

    const std::size_t count = humans.size();
    std::vector<int> assigned(count, -1);
    const auto indexOf = [&humans](const LobbyPlayer* player) -> std::ptrdiff_t {
        for (std::size_t index = 0; index < humans.size(); ++index) {
            if (player && humans[index].Get() == player) return static_cast<std::ptrdiff_t>(index);
        }
        return -1;
    };
    // Pairs are seated before single players, who could otherwise take the second place a pair
    // needs. With 4 slots, the first pair fills team 0 and the next pair then gets team 1.
    for (std::size_t index = 0; index < count; ++index) {
        const LobbyPlayer* human = humans[index].Get();
        if (!human || assigned[index] >= 0) continue;
        const std::ptrdiff_t partner = indexOf(human->Partner());
        // Skips a partner who is not in this match, is the player in question or already has a
        // slot; the next loop seats those left over.
        if (partner < 0 || static_cast<std::size_t>(partner) == index || assigned[partner] >= 0) continue;
        assigned[index] = take(preferred());
        // Uses the team the first partner really got, which can differ from the preferred one
        // after the fallback.
        assigned[static_cast<std::size_t>(partner)] = take(assigned[index] % 2);
    }
    for (std::size_t index = 0; index < count; ++index) {
        if (assigned[index] < 0 && total > 0) assigned[index] = take(preferred());
    }
    std::vector<int> left = free[0];
    left.insert(left.end(), free[1].begin(), free[1].end());
    // Mixes both teams' leftovers, so the bots do not fill team 0 before team 1.
    random.Shuffle(left);
    assigned.insert(assigned.end(), left.begin(), left.end());
    return assigned;
}

engine::Vec3 GameManager::GetPlatformSpawnPosition(engine::Vec3 centerPosition, int playerIndex, int totalPlayers) {
    // Spreads the slots evenly, starting to the right of the centre. Slot 1 of 4 gets a quarter
    // turn and lands 3 units above it; from 5 participants on the radius is 4.2. The max keeps a
    // total of 0 from dividing by zero.
    const float angle = static_cast<float>(playerIndex) * 2.0f * std::numbers::pi_v<float> /
                        static_cast<float>(std::max(1, totalPlayers));
    const float radius = totalPlayers < 5 ? 3.0f : 4.2f;
    return centerPosition + engine::Vec3{radius * std::cos(angle), radius * std::sin(angle), 0.0f};
}

void GameManager::SetupPlayerForMatch(LobbyPlayer& player, int playerIndex, int totalPlayers, Match& match) {
    if (!ServerGuard("GameManager.SetupPlayerForMatch")) return;
    const engine::Vec3 position = GetPlatformSpawnPosition(match.centerPosition, playerIndex, totalPlayers);
    StartPlatform* platform = PlacePlatform(position, match);
    player.GetObject().SetPosition(position);
    player.TargetMatchTransition(nullptr, position, true);
    player.currentMatchId = match.matchId;
    player.currentMatchCenter = match.centerPosition;
    player.ResetMatchStats(totalPlayers);
    if (platform) {
        // The match id is what PlatformFinished later uses to find the record to count on.
        platform->ownerPlayer = player.NetId();
        platform->matchId = match.matchId;
    }
    if (auto* team = player.GetObject().Get<TeamIdentity>()) {
        if (match.mode == GameMode::TeamDeathmatch) team->teamId = playerIndex % 2;
        // The slot is unique within the match, so in Deathmatch each player is a team alone. Other
        // modes leave teamId untouched.
        if (match.mode == GameMode::Deathmatch) team->teamId = playerIndex;
    }
    if (PlayerStats* stats = player.Stats()) stats->ResetCraftBuffs();
    GiveStarterWeapon(player);
    ForbidMovement(player);
}

StartPlatform* GameManager::PlacePlatform(engine::Vec3 position, Match& match) {
    if (platformPrefab.empty()) return nullptr;
    engine::Object* platform = GetWorld().Instantiate(platformPrefab, position);
    if (!platform) return nullptr;
    if (platform->Get<net::NetworkIdentity>()) net::NetworkContext::Of(GetWorld()).Server().Spawn(*platform);
    match.platforms.emplace_back(platform);
    // Null here means the placed object has no StartPlatform; it is still in the match's list, but
    // gets no owner and no animation.
    return platform->Get<StartPlatform>();
}

void GameManager::StartPlatformAnimations(const Match& match) {
    for (const engine::Handle<engine::Object>& entry : match.platforms) {
        engine::Object* platform = entry.Get();
        if (auto* start = platform ? platform->Get<StartPlatform>() : nullptr) start->StartRoundAnimation();
    }
}

void GameManager::PlatformFinished(const StartPlatform& platform) {
    // A platform whose match id has no record is ignored.
    if (Match* match = GetMatch(platform.matchId.Get())) ++match->finishedPlatforms;
}

void GameManager::GiveStarterWeapon(LobbyPlayer& player) {
    if (!ServerGuard("GameManager.GiveStarterWeapon")) return;
    auto* equipment = player.GetObject().Get<NetworkEquipment>();
    const ItemDatabase* database = ItemDatabase::Instance(GetWorld());
    // A weapon already in hand is kept, so a second call changes nothing.
    if (!equipment || equipment->CurrentWeapon() || !database) return;
    // The cast gives null for an unknown id as well as for an item that cannot be equipped.
    const auto item = std::dynamic_pointer_cast<const EquippableItemSO>(database->GetItem(StarterWeaponId));
    if (!item) return;
    equipment->Equip(item.get());
    // Sent only to players with a client connection behind them.
    if (player.ConnectionToClient()) player.TargetKillFeed(nullptr, StarterWeaponMessage);
}

}  // namespace game
