/*
 * Forwards a connection's sends and its closing to the server, whose single writer all connections
 * share, so framed bytes last only until the next message is framed.
 */
#include "net/core/NetworkConnection.hpp"

#include "net/core/NetworkServer.hpp"

namespace net {

NetworkConnection::NetworkConnection(NetworkServer& server, int connectionId, TransportConnectionId transportId,
                                     std::string address)
    : server(server), connectionId(connectionId), transportId(transportId), address(std::move(address)) {}

bool NetworkConnection::SendBytes(std::span<const std::byte> bytes, Channel channel) {
    if (IsBot()) return true;
    server.SendBytesTo(*this, bytes, channel);
    // True means handed to the server, not delivered.
    return true;
}

NetworkWriter& NetworkConnection::Writer() { return server.SendWriter(); }

void NetworkConnection::Disconnect() { server.Disconnect(*this); }

}  // namespace net
