#pragma once

namespace net {
class NetworkConnection;
class NetworkServer;
}  // namespace net

namespace game {

/// The fake client connection that owns a bot: a negative id and the address "bot". Everything
/// sent to it is dropped, and a disconnect only marks it not ready, since there is no transport
/// to close; so a bot never reaches the save-then-logout of a leaving human.
class BotConnection {
public:
    static net::NetworkConnection& Open(net::NetworkServer& server, int connectionId);
    /// Forgets the connection of a despawned bot, quietly.
    static void Close(net::NetworkServer& server, int connectionId);
};

}  // namespace game
