#pragma once

#include "engine/core/World.hpp"
#include "net/core/NetworkAuthenticator.hpp"
#include "net/core/NetworkManager.hpp"
#include "net/transport/MemoryNetwork.hpp"
#include "net/transport/MemoryTransport.hpp"

#include <functional>
#include <memory>
#include <vector>

namespace testsupport {

/// Lets every connection in at once (for tests of the layer itself).
class AcceptAllAuthenticator final : public net::NetworkAuthenticator {
public:
    void OnServerAuthenticate(net::NetworkConnection& connection) override { ServerAccept(connection); }
    void OnClientAuthenticate() override { ClientAccept(); }
};

/// One World with a network manager on a memory transport.
struct NetworkPeer {
    engine::World world;
    net::NetworkManager* manager = nullptr;
};

/// A server World and client Worlds joined by a memory network on one hand-driven clock.
class NetworkFixture {
public:
    /// `setup` runs on every World before it starts (register templates, scene objects).
    explicit NetworkFixture(int clientCount, std::function<void(engine::World&)> setup = {},
                            double latencySeconds = 0.0);

    /// Starts the server and connects every client; steps until all have their player.
    bool ConnectAll(int maxFrames = 200);
    /// Advances the shared clock and steps every World the given number of frames.
    void Step(int frames = 1, double deltaSeconds = 0.02);
    bool StepUntil(const std::function<bool()>& condition, int maxFrames = 500);

    [[nodiscard]] engine::World& Server() { return server->world; }
    [[nodiscard]] engine::World& Client(std::size_t index) { return clients[index]->world; }
    [[nodiscard]] net::NetworkManager& ServerManager() { return *server->manager; }
    [[nodiscard]] net::NetworkManager& ClientManager(std::size_t index) { return *clients[index]->manager; }
    [[nodiscard]] std::size_t ClientCount() const { return clients.size(); }
    [[nodiscard]] net::MemoryNetwork& Network() { return *network; }
    [[nodiscard]] double Now() const { return now; }

    static constexpr std::uint16_t Port = 7777;
    static constexpr const char* PlayerTemplate = "TestPlayer";

private:
    std::unique_ptr<NetworkPeer> MakePeer(const std::function<void(engine::World&)>& setup);

    double now = 0.0;
    std::unique_ptr<net::MemoryNetwork> network;
    std::unique_ptr<NetworkPeer> server;
    std::vector<std::unique_ptr<NetworkPeer>> clients;
};

}  // namespace testsupport
