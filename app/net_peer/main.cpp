// quorvane-net-peer --key-file FILE [--port N] [--timeout-ms N] [--silent-after-connect]
//                   [--exit-after-ms N]
// A plain network-layer server (no game code) on the encrypted UDP link, for end-to-end tests:
// prints "listening <port>" on stdout once it listens, answers EchoRequest with EchoReply and
// logs to stderr. With --silent-after-connect it stops polling once a client is in, so the
// client's time-out can be seen.

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"

#include "net/core/NetworkConnection.hpp"
#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkManager.hpp"
#include "net/core/NetworkServer.hpp"
#include "net/crypto/EncryptedTransport.hpp"
#include "net/crypto/ServerKeyFile.hpp"
#include "net/transport/EnetTransport.hpp"

#include "app/net_peer/PeerMessages.hpp"
#include "tests/support/NetworkFixture.hpp"

#include <CLI/CLI.hpp>
#include <fmt/core.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

// The defaults pick a free port and end the process after 30 s, so a peer that its test never
// stops still goes away.
struct PeerOptions {
    std::uint16_t port = 0;
    std::string keyFile;
    std::uint32_t timeoutMs = net::Transport::DefaultTimeoutMs;
    bool isSilentAfterConnect = false;
    std::uint32_t exitAfterMs = 30000;
};

// Builds a one-object scene and returns the manager that the scene callback created. The manager
// belongs to an object in the world, so the reference must not be used after the world is gone.
net::NetworkManager& BuildManager(engine::World& world) {
    net::NetworkManager* manager = nullptr;
    world.RegisterScene("Peer", [&manager](engine::World& target) {
        engine::Object& object = target.CreateObject("NetworkManager");
        auto& authenticator = object.Add<testsupport::AcceptAllAuthenticator>();
        manager = &object.Add<net::NetworkManager>();
        manager->authenticator = &authenticator;
    });
    // The callback has to run within this call, since it fills the local pointer returned below.
    // It keeps a reference to that local, so the scene must not be started again later.
    world.Start("Peer");
    return *manager;
}

// Wraps the ENet transport in the encrypted one. The time-out is set on the outer transport, the
// one the manager gets.
std::unique_ptr<net::Transport> MakeTransport(const net::ServerKeyPair& keys, std::uint32_t timeoutMs) {
    auto transport = std::make_unique<net::EncryptedTransport>(
        net::EncryptedTransportDef{.inner = std::make_unique<net::EnetTransport>(), .serverKeys = keys});
    transport->SetTimeoutMs(timeoutMs);
    return transport;
}

// The count lives in the handler itself and is shared by all connections: if two clients send one
// request each, the replies carry 1 and 2.
void ServeEcho(net::NetworkServer& server) {
    server.RegisterHandler<net::peer::EchoRequest>(
        [handledCount = std::uint32_t{0}](net::NetworkConnection& connection, net::peer::EchoRequest& request) mutable {
            // Raised before the reply is built, so the number includes the request being answered.
            ++handledCount;
            connection.Send(net::peer::EchoReply{request.text, handledCount});
        });
}

// Loads the key, starts the server and steps the world until the deadline. A bad key file or a
// failed start gives exit code 1 before anything is printed on standard output.
int Run(const PeerOptions& options) {
    const auto keys = net::LoadServerKeyFile(options.keyFile);
    if (!keys) {
        engine::log::Error("peer", "cannot load key file path={}: {}", options.keyFile, keys.error());
        return 1;
    }
    engine::World world;
    net::NetworkManager& manager = BuildManager(world);
    // Port and transport must be in place before StartServer uses them.
    manager.port = options.port;
    manager.SetTransport(MakeTransport(*keys, options.timeoutMs));
    if (!manager.StartServer()) return 1;
    net::NetworkServer& server = net::NetworkContext::Of(world).Server();
    // Registered before the first world step, so the handler is there before any request is
    // processed.
    ServeEcho(server);
    bool isSilent = false;
    // Without the option this assigns false and changes nothing. With it, the first client stops
    // the stepping for good, as nothing sets the flag back.
    server.onConnected.Subscribe(&isSilent, [&](net::NetworkConnection&) { isSilent = options.isSilentAfterConnect; });

    // Asks the transport for the port, because the option may be 0. The flush lets a test that
    // reads through a pipe see the line at once.
    fmt::print("listening {}\n", manager.GetTransport()->ServerPort());
    std::fflush(stdout);

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(options.exitAfterMs);
    auto last = Clock::now();
    while (Clock::now() < deadline) {
        const auto now = Clock::now();
        // While silent, the loop keeps running and the server isn't stopped until the deadline.
        // The client therefore meets silence and not an orderly disconnect.
        if (!isSilent) world.Step(std::chrono::duration<double>(now - last).count());
        last = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));  // pacing of the frame loop
    }
    manager.StopServer();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"A bare network-layer server for end-to-end tests."};
    PeerOptions options;
    app.add_option("--port", options.port, "UDP port, 0 picks a free one");
    app.add_option("--key-file", options.keyFile, "server key file")->required();
    app.add_option("--timeout-ms", options.timeoutMs, "silence after which a client counts as gone");
    app.add_flag("--silent-after-connect", options.isSilentAfterConnect, "stop polling once a client is in");
    app.add_option("--exit-after-ms", options.exitAfterMs, "lifetime of the process");
    CLI11_PARSE(app, argc, argv);
    return Run(options);
}
