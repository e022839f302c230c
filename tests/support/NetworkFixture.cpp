/*
 * Builds a server World and several client Worlds in one process, joined by a memory network that
 * reads its time from the fixture's own clock. Every peer goes through the same setup, and
 * ConnectAll then starts the server before the clients. Time moves only through Step, which
 * StepUntil repeats until a condition holds or the frames run out.
 */
#include "tests/support/NetworkFixture.hpp"

#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkServer.hpp"

namespace testsupport {

NetworkFixture::NetworkFixture(int clientCount, std::function<void(engine::World&)> setup, double latencySeconds)
    : network(std::make_unique<net::MemoryNetwork>(
          net::MemoryNetworkDef{.clock = [this] { return now; }, .latencySeconds = latencySeconds})) {
    server = MakePeer(setup);
    for (int i = 0; i < clientCount; ++i) clients.push_back(MakePeer(setup));
}

std::unique_ptr<NetworkPeer> NetworkFixture::MakePeer(const std::function<void(engine::World&)>& setup) {
    auto peer = std::make_unique<NetworkPeer>();
    engine::World& world = peer->world;
    net::RegisterNetworkTemplate(world, PlayerTemplate,
                                 [](engine::Object& object) { object.Add<net::NetworkIdentity>(); });
    // The builder captures the heap-allocated peer, not the local pointer, so the reference
    // survives the return. Running it fills in peer.manager, which the SetTransport call after
    // Start dereferences.
    world.RegisterScene("TestScene", [&peer = *peer](engine::World& target) {
        engine::Object& managerObject = target.CreateObject("NetworkManager");
        auto& authenticator = managerObject.Add<AcceptAllAuthenticator>();
        peer.manager = &managerObject.Add<net::NetworkManager>();
        peer.manager->authenticator = &authenticator;
        peer.manager->playerTemplate = PlayerTemplate;
        peer.manager->port = Port;
    });
    if (setup) setup(world);
    world.Start("TestScene");
    peer->manager->SetTransport(std::make_unique<net::MemoryTransport>(*network));
    return peer;
}

bool NetworkFixture::ConnectAll(int maxFrames) {
    if (!server->manager->StartServer()) return false;
    for (auto& client : clients) {
        if (!client->manager->StartClient("memory")) return false;
    }
    // With the defaults this allows 200 frames of 0.02, or 4 simulated seconds.
    return StepUntil(
        [this] {
            for (auto& client : clients) {
                if (!client->manager->Client().LocalPlayer()) return false;
            }
            return true;
        },
        maxFrames);
}

void NetworkFixture::Step(int frames, double deltaSeconds) {
    for (int i = 0; i < frames; ++i) {
        // The clock moves first, so server and clients share one timestamp within a frame.
        now += deltaSeconds;
        server->world.Step(deltaSeconds);
        for (auto& client : clients) client->world.Step(deltaSeconds);
    }
}

bool NetworkFixture::StepUntil(const std::function<bool()>& condition, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (condition()) return true;
        Step();
    }
    // Checks the result of the last step; with maxFrames 0 this is the only check.
    return condition();
}

}  // namespace testsupport
