#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/math/Vector.hpp"
#include "net/transport/Transport.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Object;
class World;
}  // namespace engine

namespace net {

class NetworkAuthenticator;
class NetworkClient;
class NetworkConnection;
class NetworkServer;

/// Marks where players may appear; the manager takes them in turn.
class NetworkStartPosition final : public engine::Component {};

/// The scene object that starts and stops the network sides and handles their events. The game
/// derives from it and replaces the virtual slots (in this order): wake, start, quit, server
/// connect, server disconnect, server ready, server add player, client connect, client
/// disconnect, client error, client start, enable.
class NetworkManager : public engine::Component {
public:
    NetworkManager();
    ~NetworkManager() override;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    virtual void OnApplicationQuit() {}
    virtual void OnServerConnect(NetworkConnection& connection);
    /// Destroys what the connection owns; does not close it.
    virtual void OnServerDisconnect(NetworkConnection& connection);
    virtual void OnServerReady(NetworkConnection& connection);
    virtual void OnServerAddPlayer(NetworkConnection& connection);
    virtual void OnClientConnect();
    virtual void OnClientDisconnect();
    virtual void OnClientError(const std::string& error, const std::string& reason);
    virtual void OnStartClient() {}
    void OnEnable() override {}
    virtual void OnStartServer() {}
    virtual void OnStopServer() {}
    virtual void OnStopClient() {}

    // Settings
    std::string playerTemplate;
    std::string networkAddress = "127.0.0.1";
    std::uint16_t port = 7777;
    int sendRate = 50;
    bool startServerInBatchMode = true;
    bool autoCreatePlayer = true;
    void SetTransport(std::unique_ptr<Transport> transport);
    /// Puts a transport in front of the current one (encryption).
    void WrapTransport(const std::function<std::unique_ptr<Transport>(std::unique_ptr<Transport>)>& wrap);
    [[nodiscard]] Transport* GetTransport() const { return transport.get(); }
    NetworkAuthenticator* authenticator = nullptr;

    // Start and stop
    bool StartServer();
    bool StartClient();
    bool StartClient(const std::string& address);
    bool StartHost();
    void StopServer();
    void StopClient();
    void StopHost();

    [[nodiscard]] NetworkServer& Server() const;
    [[nodiscard]] NetworkClient& Client() const;
    [[nodiscard]] engine::Vec3 NextStartPosition();
    [[nodiscard]] bool HasStartPositions() const;

private:
    void AttachServerEvents();
    void AttachClientEvents();
    void OnServerConnectInternal(NetworkConnection& connection);
    void OnClientConnectInternal();

    std::unique_ptr<Transport> transport;
    std::size_t nextStartPosition = 0;
    bool isQuitSubscribed = false;
};

/// Registers a networked template: the World template plus its asset id on the client side.
void RegisterNetworkTemplate(engine::World& world, const std::string& name, std::function<void(engine::Object&)> build);

}  // namespace net
