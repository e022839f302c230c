// Feeds arbitrary messages from one connection into the game server's dispatch: a real server
// World (the game's bootstrap, lobby scene, authenticator and player template) and, for each
// input, a new peer on the memory transport. The first byte picks the scene:
//   even  the peer has not authenticated (only the authentication request may get through)
//   odd   the peer is authenticated, ready and has its player object
// The rest is chunks [kind][length][bytes]; kind % 6 is
//   0  the bytes as one raw message
//   1  a command: the first byte picks an entry of every command registered on the spawned
//      objects (the player's components first), the rest are its argument bytes
//   2  an authentication request: the first byte cuts the rest into token and session id
//   3  a ping carrying the bytes as its time
//   4  a Ready or, for odd first bytes, an AddPlayer
//   5  time passes: (1 + first byte % 64) thirds of a second
// Messages go out as one burst, which the server takes in its next frame; time passing ends a
// burst. At the end the peer leaves and the server runs on until the connection is gone (at most 16
// frames, else the target stops), so its leaving is fuzzed as well. Building the World costs far
// more than an input, so one World serves many inputs, each on a connection of its own, and is
// built anew once it holds more objects than its scene or has served a while.

#include "engine/core/Object.hpp"

#include "net/core/Messages.hpp"
#include "net/core/NetworkAuthenticator.hpp"
#include "net/core/NetworkBehaviour.hpp"
#include "net/core/NetworkConnection.hpp"
#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkServer.hpp"
#include "net/transport/MemoryNetwork.hpp"
#include "net/transport/MemoryTransport.hpp"
#include "net/wire/NetworkWriter.hpp"

#include "game/network/AuthData.hpp"
#include "game/network/AuthMessages.hpp"

#include "tests/fuzz/FuzzChunks.hpp"
#include "tests/fuzz/FuzzGameWorld.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double FrameSeconds = 0.02;

struct CommandEntry {
    std::uint32_t netId = 0;
    std::uint8_t componentIndex = 0;
    std::uint32_t callId = 0;
};

std::string Text(std::span<const std::byte> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The server World and what its scene holds when no peer is connected.
struct ServerRig {
    static constexpr std::size_t MaxExtraObjects = 256;
    static constexpr int MaxVisits = 20000;

    ServerRig() {
        if (!server.Manager().StartServer()) std::abort();
        server.World().Step(FrameSeconds);
        sceneObjects = server.World().ObjectCount();
    }

    [[nodiscard]] bool IsWorn() const {
        return visits >= MaxVisits || server.World().ObjectCount() > sceneObjects + MaxExtraObjects;
    }

    net::MemoryNetwork network;
    fuzz::FuzzGameWorld server{network, true};
    std::size_t sceneObjects = 0;
    int visits = 0;
};

ServerRig& Rig() {
    static std::unique_ptr<ServerRig> rig;
    if (!rig || rig->IsWorn()) {
        rig.reset();
        rig = std::make_unique<ServerRig>();
    }
    ++rig->visits;
    return *rig;
}

/// One peer's visit: it connects, sends the input's messages and leaves.
class Visit {
public:
    // Bots join and leave with the matches earlier visits queued for, in any frame, so the new
    // connection is told by its id (peers count up from the newest, bots down below zero).
    explicit Visit(ServerRig& rig) : rig(rig), peer(rig.network) {
        const int newestBefore = NewestConnectionId();
        if (!peer.ClientConnect("127.0.0.1", fuzz::FuzzGameWorld::Port)) std::abort();
        Frame();
        connectionId = NewestConnectionId();
        if (connectionId <= newestBefore) std::abort();
    }

    // What the authenticator does once the backend confirmed the login, and what a real client
    // sends when it is let in.
    void Authenticate() {
        net::NetworkConnection* connection = Server().FindConnection(connectionId);
        connection->authenticationData = game::AuthData{
            .userId = 7, .playerName = "fuzz", .wonMatches = 1, .gold = 50, .token = "t", .sessionId = "s"};
        rig.server.Manager().authenticator->ServerAccept(*connection);
        Send(net::ReadyMessage{});
        Send(net::AddPlayerMessage{});
        Frame();
        if (!connection->identity) std::abort();
        CollectCommands(*connection->identity.Get());
    }

    void Run(const fuzz::Chunk& chunk, bool isAuthenticatedScene) {
        switch (chunk.kind % 6) {
            case 0:
                SendBytes(chunk.bytes);
                break;
            case 1:
                SendCommand(chunk.bytes);
                break;
            case 2:
                SendAuthRequest(chunk.bytes);
                break;
            case 3:
                Send(net::PingMessage{TimeOf(chunk.bytes)});
                break;
            case 4:
                if (isAuthenticatedScene)
                    Send(net::AddPlayerMessage{});
                else
                    Send(net::ReadyMessage{});
                break;
            case 5: {
                Frame();
                const int thirds = 1 + (chunk.bytes.empty() ? 0 : std::to_integer<int>(chunk.bytes[0]) % 64);
                rig.server.PassTime(thirds / 3.0, [this] { (void)peer.Poll(); });
                break;
            }
        }
    }

    // The server notices the peer is gone at its next poll; what the leaving starts (saving,
    // logging out at the backend) fails at once and ends within a few frames.
    void Leave() {
        Frame();
        peer.ClientDisconnect();
        for (int i = 0; i < 16 && Server().FindConnection(connectionId); ++i) Frame();
        // A connection the server keeps after its peer left would hold a slot for good.
        if (Server().FindConnection(connectionId)) std::abort();
        Frame();
    }

private:
    net::NetworkServer& Server() { return rig.server.Manager().Server(); }

    int NewestConnectionId() {
        const auto connections = Server().Connections();
        return connections.empty() ? 0 : connections.back()->ConnectionId();
    }

    void Frame() {
        rig.server.World().Step(FrameSeconds);
        (void)peer.Poll();
    }

    void SendBytes(std::span<const std::byte> bytes) { peer.ClientSend(net::Channel::Reliable, bytes); }

    // A message its own writer refuses is one no client sends.
    template <class Message>
    void Send(const Message& message) {
        net::NetworkWriter writer;
        if (net::WriteMessage(writer, message)) SendBytes(writer.Data());
    }

    void SendCommand(std::span<const std::byte> bytes) {
        if (commands.empty() || bytes.empty()) return;
        const CommandEntry& entry = commands[std::to_integer<std::size_t>(bytes[0]) % commands.size()];
        net::CommandMessage message;
        message.netId = entry.netId;
        message.componentIndex = entry.componentIndex;
        message.callId = entry.callId;
        const auto arguments = bytes.subspan(1);
        const auto* begin = reinterpret_cast<const std::uint8_t*>(arguments.data());
        message.arguments.assign(begin, begin + arguments.size());
        Send(message);
    }

    void SendAuthRequest(std::span<const std::byte> bytes) {
        game::AuthRequestMessage message;
        if (!bytes.empty()) {
            const auto rest = bytes.subspan(1);
            const std::size_t cut = std::min(std::to_integer<std::size_t>(bytes[0]), rest.size());
            message.token = Text(rest.first(cut));
            message.sessionId = Text(rest.subspan(cut));
        }
        Send(message);
    }

    static double TimeOf(std::span<const std::byte> bytes) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, bytes.data(), std::min(bytes.size(), sizeof bits));
        double time = 0.0;
        std::memcpy(&time, &bits, sizeof time);
        return time;
    }

    // The player's commands first, then those of every other spawned object.
    void CollectCommands(net::NetworkIdentity& player) {
        AddCommandsOf(player);
        for (const auto& [netId, handle] : Server().Spawned()) {
            if (net::NetworkIdentity* identity = handle.Get(); identity && identity != &player)
                AddCommandsOf(*identity);
        }
    }

    void AddCommandsOf(net::NetworkIdentity& identity) {
        const auto& behaviours = identity.Behaviours();
        for (std::size_t index = 0; index < behaviours.size(); ++index) {
            for (const auto& call : behaviours[index]->Calls()) {
                if (call.kind != net::CallKind::Command) continue;
                commands.push_back({identity.NetId(), static_cast<std::uint8_t>(index), call.id});
            }
        }
    }

    ServerRig& rig;
    net::MemoryTransport peer;
    int connectionId = 0;
    std::vector<CommandEntry> commands;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool isSilenced = (fuzz::SilenceLog(), true);
    (void)isSilenced;
    if (size == 0) return 0;
    const bool isAuthenticatedScene = (data[0] & 1) != 0;
    Visit visit(Rig());
    if (isAuthenticatedScene) visit.Authenticate();
    for (const fuzz::Chunk& chunk : fuzz::SplitChunks(std::as_bytes(std::span(data + 1, size - 1)))) {
        visit.Run(chunk, isAuthenticatedScene);
    }
    visit.Leave();
    return 0;
}
