#pragma once

#include "net/wire/WireTypes.hpp"

#include <cstdint>
#include <memory>

namespace engine {
class World;
}

namespace net {

class NetworkBehaviour;
class NetworkClient;
class NetworkConnection;
class NetworkServer;

/// The network side(s) of one World: its server, its client (both on a host), the per-type wire
/// table, and the call being dispatched right now.
class NetworkContext {
public:
    explicit NetworkContext(engine::World& world);
    ~NetworkContext();
    NetworkContext(const NetworkContext&) = delete;
    NetworkContext& operator=(const NetworkContext&) = delete;

    /// The context of a World, made on first use.
    static NetworkContext& Of(engine::World& world);

    [[nodiscard]] engine::World& World() const { return world; }
    NetworkServer& Server();
    NetworkClient& Client();
    [[nodiscard]] bool IsServerActive() const;
    [[nodiscard]] bool IsClientActive() const;
    [[nodiscard]] bool IsHost() const { return IsServerActive() && IsClientActive(); }

    WireTypes wireTypes;

    /// The remote call whose body is running now, so that its own gate lets it through.
    struct Dispatch {
        const NetworkBehaviour* target = nullptr;
        const void* callKey = nullptr;
        NetworkConnection* sender = nullptr;
    };
    Dispatch currentDispatch;

private:
    engine::World& world;
    std::unique_ptr<NetworkServer> server;
    std::unique_ptr<NetworkClient> client;
};

}  // namespace net
