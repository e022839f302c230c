/*
 * Creates a World's server and client on first use and drives them from its receive and send
 * phases.
 */
#include "net/core/NetworkContext.hpp"

#include "engine/core/World.hpp"
#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkServer.hpp"

namespace net {

NetworkContext::NetworkContext(engine::World& world) : world(world) {
    world.AddPhaseHandler(engine::Phase::NetworkReceive, [this] {
        // The server polls first, so what it queues for a host's own client is handled in the same
        // phase.
        if (server) server->Poll();
        if (client) client->Poll();
    });
    world.AddPhaseHandler(engine::Phase::NetworkSend, [this] {
        if (server) server->SendDirtyState();
        if (client) client->SendPingIfDue();
    });
}

NetworkContext::~NetworkContext() {
    // The client goes first, while the server it can reach through this context still exists.
    client.reset();
    server.reset();
}

NetworkContext& NetworkContext::Of(engine::World& world) {
    // Looking first keeps the phase handlers from being registered twice for one World.
    if (NetworkContext* existing = world.FindService<NetworkContext>()) return *existing;
    return world.SetService(std::make_unique<NetworkContext>(world));
}

NetworkServer& NetworkContext::Server() {
    if (!server) server = std::make_unique<NetworkServer>(*this);
    return *server;
}

NetworkClient& NetworkContext::Client() {
    if (!client) client = std::make_unique<NetworkClient>(*this);
    return *client;
}

// Asks without creating a server, unlike Server().
bool NetworkContext::IsServerActive() const { return server && server->IsActive(); }

bool NetworkContext::IsClientActive() const { return client && client->IsActive(); }

}  // namespace net
