#include "game/lobby/LobbyPlayer.hpp"
#include "game/ui/UIMessage.hpp"

namespace game {

// ---- Match messages (server to the owning client) ----

void LobbyPlayer::TargetPrepareMatchStart(net::NetworkConnection* target) {
    if (ForwardTarget<&LobbyPlayer::TargetPrepareMatchStart>(target)) return;
    OnPrepareMatchStart.Invoke();
}

void LobbyPlayer::TargetMatchTransition(net::NetworkConnection* target, engine::Vec3 newPos, bool inMatch) {
    if (ForwardTarget<&LobbyPlayer::TargetMatchTransition>(target, newPos, inMatch)) return;
    OnMatchTransition.Invoke(newPos, inMatch);
}

void LobbyPlayer::TargetMatchCountdown(net::NetworkConnection* target, double goTime) {
    if (ForwardTarget<&LobbyPlayer::TargetMatchCountdown>(target, goTime)) return;
    OnMatchCountdown.Invoke(goTime);
}

void LobbyPlayer::TargetKillFeed(net::NetworkConnection* target, std::string message) {
    if (ForwardTarget<&LobbyPlayer::TargetKillFeed>(target, message)) return;
    if (UIMessage* toast = UIMessage::Instance(GetWorld())) toast->ShowMessage(message, UIMessage::MessageType::Info);
}

void LobbyPlayer::TargetEventAnnounce(net::NetworkConnection* target, std::string message) {
    if (ForwardTarget<&LobbyPlayer::TargetEventAnnounce>(target, message)) return;
    if (UIMessage* toast = UIMessage::Instance(GetWorld())) toast->ShowMessage(message, UIMessage::MessageType::Info);
}

void LobbyPlayer::TargetShowDefeat(net::NetworkConnection* target, MatchResult result) {
    if (ForwardTarget<&LobbyPlayer::TargetShowDefeat>(target, result)) return;
    OnShowDefeat.Invoke(result);
}

void LobbyPlayer::TargetMatchEnded(net::NetworkConnection* target, MatchResult result) {
    if (ForwardTarget<&LobbyPlayer::TargetMatchEnded>(target, result)) return;
    OnMatchEnded.Invoke(result);
}

void LobbyPlayer::TargetUpdateAlivePlayerCount(net::NetworkConnection* target, std::int32_t alivePlayers,
                                               std::int32_t totalPlayers) {
    if (ForwardTarget<&LobbyPlayer::TargetUpdateAlivePlayerCount>(target, alivePlayers, totalPlayers)) return;
    OnAlivePlayerCount.Invoke(alivePlayers, totalPlayers);
}

void LobbyPlayer::RpcCelebrateVictory() {
    if (ForwardRpc<&LobbyPlayer::RpcCelebrateVictory>()) return;
    OnCelebrateVictory.Invoke();
}

MatchResult LobbyPlayer::BuildMatchResult(bool won, std::int32_t goldReward, std::int32_t totalPlayers) const {
    if (!ServerGuard("LobbyPlayer.BuildMatchResult")) return {};
    MatchResult result{.won = won,
                       .goldReward = goldReward,
                       .placement = matchPlacement.Get(),
                       .totalPlayers = totalPlayers,
                       .kills = matchKills.Get(),
                       .monsterKills = matchMonsterKills,
                       .damageDealt = matchDamage,
                       .survivedSeconds = matchSurvivedSeconds,
                       .killedBy = won ? std::string() : matchKilledBy};
    return result;
}

}  // namespace game
