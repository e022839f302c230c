#pragma once

#include "engine/core/Task.hpp"
#include "net/core/NetworkManager.hpp"

#include <cstdint>

namespace game {

class PlayerAccount;

/// The game's network manager, on clients and the headless server: hooks the authenticator and
/// the encryption in before the layer wakes, and places each authenticated player in the lobby.
class CustomNetworkManager final : public net::NetworkManager {
public:
    static constexpr std::uint32_t ConnectionTimeoutMs = 30000;
    static constexpr int SendRate = 50;

    void Awake() override;
    void OnApplicationQuit() override;
    void OnServerDisconnect(net::NetworkConnection& connection) override;
    void OnServerAddPlayer(net::NetworkConnection& connection) override;
    void OnClientConnect() override;
    /// Registers the spawn handlers of the objects the server builds in code.
    void OnStartClient() override;
    void OnClientDisconnect() override;
    void OnClientError(const std::string& error, const std::string& reason) override;

    /// Applies a time-out to the UDP transport; a transport of another kind keeps its own.
    void SetConnectionTimeout(std::uint32_t milliseconds);
    /// Server: creates the connection's player object at a free lobby spot.
    void SpawnLobbyPlayer(net::NetworkConnection& connection);
    /// Server: the logout a player asked for: bag and equipment saved, then the forced logout at
    /// the backend, then the connection closed (SaveThenLogout).
    void StartLogout(net::NetworkConnection* connection, PlayerAccount* account);

private:
    void FindAuthenticator();
};

}  // namespace game
