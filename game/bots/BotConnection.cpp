/*
 * Passes both ends of a bot connection's life to the network server, keyed by the id given.
 */
#include "game/bots/BotConnection.hpp"

#include "net/core/NetworkServer.hpp"

namespace game {

net::NetworkConnection& BotConnection::Open(net::NetworkServer& server, int connectionId) {
    return server.AddBotConnection(connectionId);
}

void BotConnection::Close(net::NetworkServer& server, int connectionId) { server.RemoveBotConnection(connectionId); }

}  // namespace game
