#pragma once

#include "engine/core/Component.hpp"

#include <functional>

namespace net {

class NetworkConnection;

/// Decides whether a connection may stay. Until it accepts, only the messages it registered
/// without authentication reach the server (or the client). Derive and implement both sides.
class NetworkAuthenticator : public engine::Component {
public:
    virtual void OnStartServer() {}
    virtual void OnStopServer() {}
    virtual void OnStartClient() {}
    virtual void OnStopClient() {}
    /// Server: a connection arrived; call ServerAccept or ServerReject, now or later.
    virtual void OnServerAuthenticate(NetworkConnection& connection) = 0;
    /// Client: connected to the server; send what the server needs, then wait for its answer.
    virtual void OnClientAuthenticate() = 0;

    void ServerAccept(NetworkConnection& connection);
    /// Refuses and disconnects the connection.
    void ServerReject(NetworkConnection& connection);
    void ClientAccept();
    void ClientReject();

    std::function<void(NetworkConnection&)> onServerAuthenticated;
    std::function<void()> onClientAuthenticated;
};

}  // namespace net
