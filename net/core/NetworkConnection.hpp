#pragma once

#include "engine/core/Handle.hpp"
#include "net/core/Messages.hpp"
#include "net/transport/Transport.hpp"

#include <any>
#include <cstdint>
#include <string>
#include <vector>

namespace net {

class NetworkIdentity;
class NetworkServer;

/// The server's view of one client. Ids are never reused within a server run: 0 is a host's own
/// client, negative ids are bots (every send to a bot is dropped).
class NetworkConnection {
public:
    NetworkConnection(NetworkServer& server, int connectionId, TransportConnectionId transportId, std::string address);

    [[nodiscard]] int ConnectionId() const { return connectionId; }
    [[nodiscard]] const std::string& Address() const { return address; }
    [[nodiscard]] bool IsBot() const { return connectionId < 0; }
    [[nodiscard]] bool IsHostClient() const { return connectionId == 0; }
    [[nodiscard]] TransportConnectionId TransportId() const { return transportId; }

    bool isAuthenticated = false;
    /// What the authenticator verified about this connection (an account, say).
    std::any authenticationData;
    bool isReady = false;
    /// The player object, once added.
    engine::Handle<NetworkIdentity> identity;
    /// Objects this connection owns (its player and what it spawned with authority).
    std::vector<engine::Handle<NetworkIdentity>> owned;
    double connectedAtTime = 0.0;

    /// Frames and sends one message; dropped for bots.
    template <class Message>
    bool Send(const Message& message, Channel channel = Channel::Reliable);
    bool SendBytes(std::span<const std::byte> bytes, Channel channel);
    /// Closes the connection; the disconnect handling follows.
    void Disconnect();

private:
    /// The server's reused send writer.
    [[nodiscard]] NetworkWriter& Writer();

    NetworkServer& server;
    int connectionId;
    TransportConnectionId transportId;
    std::string address;
};

template <class Message>
bool NetworkConnection::Send(const Message& message, Channel channel) {
    if (IsBot()) return true;
    NetworkWriter& writer = Writer();
    writer.Reset();
    if (!WriteMessage(writer, message)) return false;
    return SendBytes(writer.Data(), channel);
}

}  // namespace net
