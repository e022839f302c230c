#pragma once

#include "engine/core/Event.hpp"
#include "engine/core/Task.hpp"

#include "net/core/NetworkBehaviour.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace game {

/// The backend account of a player: id, name, wins and gold, synchronised to every client; on
/// the server also the player's own backend token and session id. Filled once from what the
/// authenticator verified for the owning connection.
class PlayerAccount final : public net::NetworkBehaviour {
public:
    static constexpr int ChangeGoldTimeoutSeconds = 10;

    PlayerAccount();

    net::SyncVar<std::int32_t> userId{this, 0};
    net::SyncVar<std::string> playerName{this, std::string(), &PlayerAccount::OnPlayerNameChanged};
    net::SyncVar<std::int32_t> wonMatches{this, 0};
    net::SyncVar<std::int32_t> gold{this, 0, &PlayerAccount::OnGoldChangedSync};

    engine::Event<> onGoldChanged;
    /// Clients: the server has filled the account.
    engine::Event<> onAccountInitialized;

    void OnStartClient() override;

    /// Owning client to server (sent by the lobby player): fill the account from the
    /// connection's verified login.
    void CmdInitAccount();
    void RpcNotifyAccountInitialized();

    void SetBackendSession(std::string jwtToken, std::string sessionId);
    void SetAccount(std::int32_t newUserId, const std::string& newPlayerName, std::int32_t newWins,
                    std::int32_t newGold);
    /// Server only; none elsewhere (with the server-only warning).
    [[nodiscard]] std::optional<std::string> GetBackendJwtToken() const;
    [[nodiscard]] std::optional<std::string> GetBackendSessionId() const;
    /// The player's own kept credentials (empty before the account is filled).
    [[nodiscard]] const std::string& BackendJwt() const { return backendJwtToken; }
    [[nodiscard]] const std::string& BackendSession() const { return backendSessionId; }

    /// Server: adds the amount (negative takes) at once and tells the backend.
    void ChangeGold(std::int32_t amount);
    /// Sets the balance after the backend answered with it; no backend call.
    void SetGold(std::int32_t newGold);
    void UpdatePlayerName();
    /// Names the object for inspection: "{name}_Lv{level}_Match{match id}_Id{network id}".
    void UpdateHierarchyName();

    [[nodiscard]] bool IsInitialized() const { return isInitialized; }
    [[nodiscard]] bool IsAccountInitServer() const { return accountInitServer; }

private:
    void OnPlayerNameChanged(const std::string& oldName, const std::string& newName);
    void OnGoldChangedSync(std::int32_t oldGold, std::int32_t newGold);
    engine::Task WaitForName();
    engine::Task ChangeGoldRoutine(std::int32_t amount);
    [[nodiscard]] bool IsBot() const;

    std::string backendJwtToken;
    std::string backendSessionId;
    bool accountInitServer = false;
    bool isInitialized = false;
};

}  // namespace game
