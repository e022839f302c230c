/*
 * Records the verdict on a connection for either side, then reports an acceptance through the
 * optional callback or disconnects on a refusal.
 */
#include "net/core/NetworkAuthenticator.hpp"

#include "engine/core/World.hpp"
#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkConnection.hpp"
#include "net/core/NetworkContext.hpp"

namespace net {

void NetworkAuthenticator::ServerAccept(NetworkConnection& connection) {
    // Set before the callback runs, so its code already sees an authenticated connection.
    connection.isAuthenticated = true;
    if (onServerAuthenticated) onServerAuthenticated(connection);
}

void NetworkAuthenticator::ServerReject(NetworkConnection& connection) {
    connection.isAuthenticated = false;
    connection.Disconnect();
}

void NetworkAuthenticator::ClientAccept() {
    NetworkContext::Of(GetWorld()).Client().isAuthenticated = true;
    if (onClientAuthenticated) onClientAuthenticated();
}

void NetworkAuthenticator::ClientReject() {
    NetworkClient& client = NetworkContext::Of(GetWorld()).Client();
    // Cleared first, so whatever Disconnect triggers no longer finds the client authenticated.
    client.isAuthenticated = false;
    client.Disconnect();
}

}  // namespace net
