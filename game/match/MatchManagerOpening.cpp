/*
 * Picks at most one opening event for a match, a volcano or a guardian, with a single random draw.
 * The volcano runs as its own coroutine, while the guardian is only a flag on the match until a
 * giant chest is opened. Opening the chest clears the flag, spawns a cyclops that hunts the opener
 * and sends the players their messages. A hint coroutine announces the guardian beforehand if it
 * is still armed by then.
 */
#include "game/match/MatchManager.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/math/Random.hpp"

#include "game/combat/Health.hpp"
#include "game/drop_loot/NetworkChest.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/match/GameManager.hpp"
#include "game/match/Match.hpp"
#include "game/match/VolcanoEvent.hpp"
#include "game/monsters/CyclopsAI.hpp"
#include "game/player/Player.hpp"

namespace game {
namespace {

// Compared with a squared length, so it stands for a distance of 0.1.
constexpr float StandingOnChest = 0.01f;

bool IsAlive(const LobbyPlayer* player) {
    const Health* health = player ? player->Health() : nullptr;
    return health && health->IsAlive();
}

}  // namespace

void MatchManager::StartOpeningEvent(Match& match) {
    if (!ServerGuard("MatchManager.StartOpeningEvent")) return;
    // Both fields are reset before the draw, so a run that gets neither event keeps nothing from
    // an earlier one.
    match.guardianArmed = false;
    match.volcanoStart = -1.0;
    const float draw = GetWorld().random.Value01Exclusive();
    const GameManager* games = Games();
    // One draw is split into bands: with chances of 0.2 and 0.3, a draw below 0.2 is the volcano,
    // from 0.2 to below 0.5 the guardian, and the rest no event. Without a cyclops prefab the
    // guardian's band also yields no event.
    if (draw < VolcanoChance) {
        StartCoroutine(VolcanoEvent::Run(*this, match.matchId, match.runNumber, false));
    } else if (draw < VolcanoChance + GuardianChance && games && !games->cyclopsPrefab.empty()) {
        match.guardianArmed = true;
        StartCoroutine(GuardianHint(match.matchId, match.runNumber));
    }
}

// A run stopped before its go ends the hint: the next run of the arena has a hint of its own.
engine::Task MatchManager::GuardianHint(int matchId, int runNumber) {
    // A negative goTime means the go has not been given. The match is looked up again every frame,
    // so no pointer is held across a wait.
    while (true) {
        const Match* match = RunningMatch(matchId, runNumber);
        if (!match) co_return;
        if (match->goTime >= 0.0) break;
        co_await engine::NextFrame();
    }
    co_await engine::Seconds(GuardianHintAfterGo);
    Match* match = RunningMatch(matchId, runNumber);
    // The chest may have been opened during the delay; the flag is then off and the hint would be
    // out of date.
    if (match && match->guardianArmed) Announce(*match, GuardianHintText);
}

void MatchManager::OnGiantChestOpened(NetworkChest& chest, engine::Object& opener) {
    if (!ServerGuard("MatchManager.OnGiantChestOpened")) return;
    LobbyPlayer* player = opener.Get<LobbyPlayer>();
    if (!player) return;
    Match* match = FindMatch(*player);
    if (match && match->hasStarted && match->guardianArmed)
        WakeGuardian(*match, *player, chest.GetObject().Position().XY());
}

void MatchManager::WakeGuardian(Match& match, LobbyPlayer& prey, engine::Vec2 chestPosition) {
    if (!ServerGuard("MatchManager.WakeGuardian")) return;
    // Disarmed before the checks below, so one run wakes at most one guardian from chests, and the
    // chance is spent even if the cyclops cannot be spawned.
    match.guardianArmed = false;
    const GameManager* games = Games();
    if (!games || games->cyclopsPrefab.empty() || !prey.GetObject().Get<Player>()) return;
    const engine::Vec2 away = chestPosition - prey.GetObject().Position().XY();
    // The cyclops stands beyond the chest as seen from the opener: opener at (0, 0) and chest at
    // (2, 0) give direction (1, 0). An opener practically on the chest has no usable direction, so
    // (0, 1) is used.
    const engine::Vec2 direction = away.SqrLength() > StandingOnChest ? away.Normalized() : engine::Vec2{0.0f, 1.0f};
    Player* hunted = prey.GetObject().Get<Player>();
    SpawnEventMonster(match, games->cyclopsPrefab, chestPosition + direction * GuardianDistance,
                      [hunted](engine::Object& cyclops) {
                          if (CyclopsAI* guardian = cyclops.Get<CyclopsAI>()) guardian->MakeGuardian(hunted);
                      },
                      true);
    const std::string othersText = PlayerName(&prey) + GuardianOthersText;
    for (const engine::Handle<LobbyPlayer>& entry : match.players) {
        LobbyPlayer* player = entry.Get();
        // Only players with a client connection get a text; the prey's differs from everyone
        // else's.
        if (player && player->ConnectionToClient())
            player->TargetEventAnnounce(nullptr, player == &prey ? GuardianPreyText : othersText);
    }
}

int MatchManager::WakeGuardianForTest() {
    return ForEveryLiveMatch(
        [](const Match& match) {
            // Requiring a living player guarantees that the action below finds a prey to
            // dereference.
            return std::any_of(match.players.begin(), match.players.end(), [](const auto& entry) { return IsAlive(entry.Get()); });
        },
        [this](Match& match) {
            LobbyPlayer* prey = nullptr;
            for (const engine::Handle<LobbyPlayer>& entry : match.players) {
                LobbyPlayer* player = entry.Get();
                if (!IsAlive(player)) continue;
                // Takes the first living player but prefers a human over a bot: for bot A, human
                // B, human C the choice is B, and the loop stops there.
                if (!prey || (prey->isBot.Get() && !player->isBot.Get())) prey = player;
                if (!prey->isBot.Get()) break;
            }
            // No chest is involved here, so the match centre takes its place.
            WakeGuardian(match, *prey, match.centerPosition.XY());
        });
}

}  // namespace game
