#pragma once

#include "engine/core/Event.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Task.hpp"
#include "engine/math/Vector.hpp"

#include "net/core/Messages.hpp"
#include "net/core/NetworkBehaviour.hpp"

#include "game/combat/IDamageable.hpp"
#include "game/lobby/GameMode.hpp"
#include "game/lobby/MatchEventFx.hpp"
#include "game/lobby/MatchResult.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class World;
}

namespace game {

class CosmeticItemSO;
class PlayerAccount;
class PlayerStats;

/// The networked per-player record, on every player object and bot: where the player is (lobby or
/// which match), the mode it queues for, whether it is ready, what it wears and owns, its duo
/// partner and how it does in the current match. The server writes it; clients read it.
/// The duo rules live in LobbyPlayerParty.cpp.
class LobbyPlayer final : public net::NetworkBehaviour, public IDamageable {
public:
    static constexpr float InviteTimeout = 30.0f;
    static constexpr float InviteCooldown = 2.0f;
    static constexpr double InitAccountDelaySeconds = 0.1;
    static constexpr const char* DefaultDisplayName = "Player";
    static constexpr const char* LeftDuoReason = "left the duo";
    static constexpr const char* LeftGameReason = "left the game";
    /// The engine's web client has no unlimited wait; a cosmetics call gives up after this.
    static constexpr int CosmeticsTimeoutSeconds = 10;

    LobbyPlayer();

    // Synchronised, in wire order (first variable lowest bit of the change mask).
    net::SyncVar<bool> isReady{this, false, &LobbyPlayer::OnReadyChanged};
    net::SyncVar<std::int32_t> currentMatchId{this, -1, &LobbyPlayer::OnMatchChanged};
    net::SyncVar<bool> isBot{this, false};
    net::SyncVar<engine::Vec3> currentMatchCenter{this, engine::Vec3{}};
    net::SyncVar<bool> hasBounty{this, false};
    net::SyncVar<std::int32_t> matchKills{this, 0};
    net::SyncVar<std::int32_t> matchPlacement{this, 0};
    net::SyncVar<std::int32_t> matchPlayerCount{this, 0};
    net::SyncVar<GameMode> SelectedMode{this, GameMode::None, &LobbyPlayer::OnGameModeChanged};
    net::SyncVar<std::uint8_t> appearance{this, 0, &LobbyPlayer::OnAppearanceChanged};
    net::SyncVar<std::uint8_t> trail{this, 0};
    net::SyncVar<std::uint8_t> face{this, 0, &LobbyPlayer::OnAppearanceChanged};
    net::SyncVar<std::uint32_t> partnerNetId{this, 0, &LobbyPlayer::OnPartnerChanged};
    /// Item ids of the cosmetics the account owns; only the server changes it.
    net::SyncList<std::int32_t> unlockedCosmetics{this};

    // Server only; clients keep the defaults.
    std::int32_t userId = 0;
    std::int32_t matchDamage = 0;
    std::int32_t matchMonsterKills = 0;
    std::int32_t matchBossKills = 0;
    bool matchGoldPaid = false;
    std::int32_t matchGoldEarned = 0;
    std::int32_t matchSurvivedSeconds = 0;
    std::string matchKilledBy;
    std::uint8_t requestedAppearance = 0;
    std::uint8_t requestedTrail = 0;
    std::uint8_t requestedFace = 0;
    std::uint32_t pendingInviteFrom = 0;
    float pendingInviteTime = 0.0f;
    float nextInviteTime = 0.0f;
    /// Set by the match start while it holds a match for this player: no ready until it is placed.
    bool isMatchBeingPrepared = false;

    /// Clients: raised by OnMatchChanged for this record (true = now in a match).
    engine::Event<bool> OnMatchStateChanged;

    /// The records started on this World's client side, in start order.
    [[nodiscard]] static std::vector<LobbyPlayer*> AllPlayers(const engine::World& world);

    [[nodiscard]] bool IsInMatch() const { return currentMatchId.Get() >= 0; }
    [[nodiscard]] bool IsInLobby() const { return currentMatchId.Get() == -1; }
    [[nodiscard]] engine::Vec3 SpawnPosition() const;

    // Networked life
    void Awake() override;
    void OnStartServer() override;
    void OnStopServer() override;
    void OnStartClient() override;
    void OnStopClient() override;
    void OnStartLocalPlayer() override;
    void OnStartAuthority() override;

    // What a projectile hurts: the hit points and team of this object, looked up on each call.
    [[nodiscard]] game::Health* Health() const override;
    [[nodiscard]] TeamIdentity* Team() const override;
    /// The character's progression on this object, taken when it wakes.
    [[nodiscard]] PlayerStats* Stats() const;

    // Commands (owning client to server)
    void CmdSetReady(bool value);
    void CmdSetReady(bool ready, GameMode mode);
    void CmdSetGameMode(GameMode mode);
    void CmdRequestLogout();
    void CmdInviteToParty(std::uint32_t targetNetId);
    void CmdAnswerPartyInvite(std::uint32_t inviterNetId, bool accept);
    void CmdLeaveParty();
    /// What the owner asks to wear; the index is capped to its table, ownership decides the rest.
    void CmdSetAppearance(std::uint8_t index);
    void CmdSetTrail(std::uint8_t index);
    void CmdSetFace(std::uint8_t index);

    // Target calls (server to the owning client)
    void TargetPartyMessage(net::NetworkConnection* target, std::string message);
    void TargetPartyInvite(net::NetworkConnection* target, std::uint32_t inviterNetId, std::string inviterName);
    /// The outcome of a cosmetic purchase; a success is also saved as the device's choice.
    void TargetCosmeticResult(net::NetworkConnection* target, std::string message, bool success, std::int32_t kind,
                              std::int32_t index);

    // The match, server to the owning client (LobbyPlayerMatch.cpp)
    /// Before a match starts: ready button off, camera frozen, fade out and the loading screen.
    void TargetPrepareMatchStart(net::NetworkConnection* target);
    /// The player has been moved between lobby and arena; `newPos` is not used.
    void TargetMatchTransition(net::NetworkConnection* target, engine::Vec3 newPos, bool inMatch);
    /// The network time at which the match countdown ends.
    void TargetMatchCountdown(net::NetworkConnection* target, double goTime);
    void TargetUpdateAlivePlayerCount(net::NetworkConnection* target, std::int32_t alivePlayers,
                                      std::int32_t totalPlayers);
    void TargetValidateSpectator(net::NetworkConnection* target);
    void TargetClearQuickSlots(net::NetworkConnection* target);
    void TargetKillFeed(net::NetworkConnection* target, std::string message);
    void TargetEventAnnounce(net::NetworkConnection* target, std::string message);
    void TargetMatchEvent(net::NetworkConnection* target, MatchEventFx fx, float seconds);
    void TargetVolcano(net::NetworkConnection* target, engine::Vec2 center);
    void TargetVolcanoChest(net::NetworkConnection* target, engine::Vec2 from, engine::Vec2 to);
    /// One wave of a shower: a drop per position after its delay; unicorns instead of meteors.
    void TargetMeteors(net::NetworkConnection* target, std::vector<engine::Vec2> positions, std::vector<float> delays,
                       bool unicorns);
    /// Every observer: the victory celebration at this winner.
    void RpcCelebrateVictory();
    /// Every observer re-applies this player's team colour and worn equipment.
    void RpcRefreshVisuals();
    void TargetShowDefeat(net::NetworkConnection* target, MatchResult result);
    void TargetMatchEnded(net::NetworkConnection* target, MatchResult result);
    /// The server has moved the player to a lobby spot; `lobbyPos` is not used.
    void TargetReturnToLobby(net::NetworkConnection* target, engine::Vec3 lobbyPos);

    // The way back, owning client to server
    void CmdReturnToLobby();
    /// Once the client has faded out: the player is shown again everywhere.
    void CmdFinishReturnToLobby();

    /// Clients: raised once the screens have taken what the match call brought.
    engine::Event<> OnPrepareMatchStart;
    engine::Event<engine::Vec3, bool> OnMatchTransition;
    engine::Event<std::int32_t, std::int32_t> OnAlivePlayerCount;
    engine::Event<double> OnMatchCountdown;
    engine::Event<const MatchResult&> OnShowDefeat;
    engine::Event<const MatchResult&> OnMatchEnded;

    /// Local player only: flips the ready state, keeping the mode.
    void ToggleReady();

    // Server only
    void ResetMatchStats(std::int32_t playerCount);
    /// The end screen's record of this player's match.
    [[nodiscard]] MatchResult BuildMatchResult(bool won, std::int32_t goldReward, std::int32_t totalPlayers) const;
    /// Strips the match items, resets the match state, leaves the match and moves to a lobby spot.
    void ReturnToLobbyServer();
    void ClearMatchItemsServer();
    /// The records of that match with a client to tell: every player's but the bots'.
    [[nodiscard]] std::vector<LobbyPlayer*> SpectatorsToValidate(std::int32_t matchId) const;
    void ResetMatchPlayer();
    void TellParty(const std::string& message);
    void LeavePartyServer(const std::string& reason);
    void SyncPartnerReady(bool ready, GameMode mode);

    // Cosmetics, server only (LobbyPlayerCosmetics.cpp)
    /// Loads the owned list from the backend (after the bag has loaded).
    void LoadCosmeticsServer();
    /// Replaces the owned list, dropping repeated ids.
    void SetUnlockedServer(const std::vector<std::int32_t>& ids);
    /// Buys the cosmetic at the backend and wears it once bought.
    void UnlockCosmeticServer(std::shared_ptr<const CosmeticItemSO> cosmetic);
    /// Wears what was requested where it is owned, else the free default.
    void ApplyCosmeticsServer();

    // Duo
    [[nodiscard]] bool HasPartner() const { return partnerNetId.Get() != 0; }
    /// The partner's record from this side's table of spawned objects, or none.
    [[nodiscard]] LobbyPlayer* Partner() const;
    [[nodiscard]] std::string DisplayName() const;

private:
    void OnReadyChanged(bool oldValue, bool newValue);
    void OnMatchChanged(std::int32_t oldId, std::int32_t newId);
    void OnGameModeChanged(GameMode oldMode, GameMode newMode);
    void OnPartnerChanged(std::uint32_t oldValue, std::uint32_t newValue);
    void OnAppearanceChanged(std::uint8_t oldValue, std::uint8_t newValue);
    /// Shows the worn look and face on this character (clients with graphics).
    void ApplyAppearance();
    engine::Task InitAccount();
    engine::Task MatchTransition(bool inMatch);
    engine::Task ReturnToLobbyRoutine();
    void RegisterMatchCalls();
    engine::Task LoadCosmeticsRoutine();
    engine::Task UnlockRoutine(std::shared_ptr<const CosmeticItemSO> cosmetic);
    /// The screens' side of a return to the lobby.
    void ShowLobbyAgain();
    void ApplyReady(bool ready, GameMode mode);
    [[nodiscard]] LobbyPlayer* FindServerPlayer(std::uint32_t netId) const;
    [[nodiscard]] bool IsMutualWith(const LobbyPlayer& other) const;
    [[nodiscard]] float Now() const;

    bool isLogoutRequested = false;
    // Kept from the start: while the object is being destroyed (OnStopServer) lookups through
    // the object no longer find its components.
    std::uint32_t serverNetId = 0;
    engine::Handle<PlayerAccount> account;
    engine::Handle<PlayerStats> stats;
};

}  // namespace game
