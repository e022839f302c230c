// Feeds arbitrary messages from the server into a game client World: the game's bootstrap and
// lobby scene, its authenticator and its player template, on a memory transport whose server end
// is the fuzzer. The first byte picks whether the client is let in first (odd: the verdict, then
// its own player object spawned with the full state its components write, so the sync variables
// and lists have something to change) or still waits for the verdict (even); the rest is chunks [kind][length][bytes]; kind % 9 is
//   0  the bytes as one raw message
//   1  a spawn of the player template: byte 0 picks the net id (1 to 4) and the owner and local
//      player flags, byte 1 the component whose full state the rest of the bytes replace
//   2  an entity state: byte 0 the net id, byte 1 the component index, the rest its delta
//   3  a call: byte 0 picks an entry of every Rpc and Target of the player's components, the rest
//      are its argument bytes
//   4  a transform batch: byte 0 its sequence; byte 1 its time in twentieths of a second or, with
//      its top bit set, the time is the next 8 bytes; then a byte whose low two bits are the
//      keyframe id and whose top bit marks differences; then [net id step][x][y] triples
//   5  the destruction of the object with net id 1 + byte 0 % 4
//   6  a pong: its id, then the bytes as they are (its times)
//   7  time passes: (1 + byte 0 % 64) thirds of a second
//   8  the authentication verdict: byte 0 odd for success, the rest its text
// Messages arrive as one burst, which the client takes in its next frame; time passing ends a
// burst. At the end the server drops the client. Building the World costs far more than an input,
// so one World serves many inputs, connecting anew for each, and is built anew once it holds more
// objects than its scene or has served a while.

#include "engine/core/Object.hpp"

#include "net/core/Messages.hpp"
#include "net/core/NetworkBehaviour.hpp"
#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkIdentity.hpp"
#include "net/transport/MemoryNetwork.hpp"
#include "net/transport/MemoryTransport.hpp"
#include "net/wire/NetworkWriter.hpp"

#include "game/network/AuthMessages.hpp"
#include "game/network/ClientSession.hpp"
#include "game/network/JwtAuthenticator.hpp"
#include "game/player/PlayerTemplate.hpp"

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
constexpr std::uint32_t PlayerNetId = 1;
constexpr std::uint32_t NetIdCount = 4;

struct CallEntry {
    std::uint8_t componentIndex = 0;
    std::uint32_t callId = 0;
};

std::vector<std::uint8_t> ToBytes(std::span<const std::byte> bytes) {
    const auto* begin = reinterpret_cast<const std::uint8_t*>(bytes.data());
    return {begin, begin + bytes.size()};
}

std::uint8_t ByteAt(std::span<const std::byte> bytes, std::size_t index) {
    return index < bytes.size() ? std::to_integer<std::uint8_t>(bytes[index]) : 0;
}

double DoubleAt(std::span<const std::byte> bytes, std::size_t offset) {
    std::uint64_t bits = 0;
    if (offset < bytes.size()) std::memcpy(&bits, bytes.data() + offset, std::min(bytes.size() - offset, sizeof bits));
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The client World, the server end the fuzzer speaks through, and what a player object is made of.
class ClientRig {
public:
    static constexpr std::size_t MaxExtraObjects = 256;
    static constexpr int MaxVisits = 20000;

    ClientRig() {
        if (!server.ServerStart(fuzz::FuzzGameWorld::Port)) std::abort();
        ReadPlayerTemplate();
        client.World().Step(FrameSeconds);
        sceneObjects = client.World().ObjectCount();
    }

    [[nodiscard]] bool IsWorn() const {
        return visits >= MaxVisits || client.World().ObjectCount() > sceneObjects + MaxExtraObjects;
    }

    net::MemoryNetwork network;
    fuzz::FuzzGameWorld client{network, false};
    net::MemoryTransport server{network};
    std::vector<std::vector<std::uint8_t>> playerStates;
    std::vector<CallEntry> calls;
    std::size_t sceneObjects = 0;
    int visits = 0;

private:
    // The components of a player object in wire order, their full states as they write them,
    // and their calls, read from a copy that never spawns.
    void ReadPlayerTemplate() {
        engine::Object* copy = client.World().Instantiate(game::PlayerTemplate::Name);
        if (!copy) std::abort();
        const auto& behaviours = copy->Get<net::NetworkIdentity>()->Behaviours();
        for (std::size_t index = 0; index < behaviours.size(); ++index) {
            net::NetworkWriter state;
            behaviours[index]->WriteFullState(state);
            playerStates.push_back(ToBytes(state.Data()));
            for (const auto& call : behaviours[index]->Calls()) {
                if (call.kind != net::CallKind::Command) calls.push_back({static_cast<std::uint8_t>(index), call.id});
            }
        }
        client.World().Destroy(*copy);
    }
};

ClientRig& Rig() {
    static std::unique_ptr<ClientRig> rig;
    if (!rig || rig->IsWorn()) {
        rig.reset();
        rig = std::make_unique<ClientRig>();
    }
    ++rig->visits;
    return *rig;
}

/// One connection of the client to the fuzzer's server end, from connecting to being dropped.
class Visit {
public:
    explicit Visit(ClientRig& rig) : rig(rig) {
        game::ClientSession& session = game::ClientSession::Of(rig.client.World());
        session.jwtToken = "t";
        session.sessionId = "s";
        if (!rig.client.Manager().StartClient("127.0.0.1")) std::abort();
        Frame();
        if (connection == 0) std::abort();
    }

    // What the server sends a client it let in: the verdict, then the client's own player.
    void Authenticate() {
        Send(game::AuthResponseMessage{.success = true,
                                       .message = std::string(game::JwtAuthenticator::AuthenticatedText)});
        Send(PlayerSpawn(PlayerNetId, true, true));
        Frame();
        if (!Client().isAuthenticated || !Client().LocalPlayer()) std::abort();
    }

    void Run(const fuzz::Chunk& chunk) {
        const auto bytes = chunk.bytes;
        switch (chunk.kind % 9) {
            case 0:
                SendBytes(bytes);
                break;
            case 1:
                SpawnFromChunk(bytes);
                break;
            case 2: {
                net::EntityStateMessage message;
                message.entries.push_back({.netId = NetIdOf(ByteAt(bytes, 0)),
                                           .componentIndex = static_cast<std::uint8_t>(ByteAt(bytes, 1) % 16),
                                           .delta = bytes.subspan(std::min<std::size_t>(2, bytes.size()))});
                Send(message);
                break;
            }
            case 3:
                CallFromChunk(bytes);
                break;
            case 4:
                TransformsFromChunk(bytes);
                break;
            case 5:
                Send(net::ObjectDestroyMessage{NetIdOf(ByteAt(bytes, 0))});
                break;
            case 6:
                SendWithId(net::PongMessage::Id, bytes);
                break;
            case 7: {
                Frame();
                const int thirds = 1 + ByteAt(bytes, 0) % 64;
                rig.client.PassTime(thirds / 3.0, [this] { PollServerEnd(); });
                break;
            }
            case 8: {
                const auto text = bytes.subspan(std::min<std::size_t>(1, bytes.size()));
                Send(game::AuthResponseMessage{
                    .success = (ByteAt(bytes, 0) & 1) != 0,
                    .message = std::string(reinterpret_cast<const char*>(text.data()), text.size())});
                break;
            }
        }
    }

    // Dropped by the server, the client forgets every spawned object; their destruction runs at
    // the end of the frame.
    void Leave() {
        Frame();
        rig.server.ServerDisconnect(connection);
        for (int i = 0; i < 16 && Client().IsActive(); ++i) Frame();
        if (Client().IsActive()) std::abort();
    }

private:
    net::NetworkClient& Client() { return rig.client.Manager().Client(); }

    void Frame() {
        rig.client.World().Step(FrameSeconds);
        PollServerEnd();
    }

    void PollServerEnd() {
        for (const net::TransportEvent& event : rig.server.Poll()) {
            if (event.type == net::TransportEventType::Connected) connection = event.connectionId;
        }
    }

    void SendBytes(std::span<const std::byte> bytes) {
        rig.server.ServerSend(connection, net::Channel::Reliable, bytes);
    }

    // A message its own writer refuses (a time that is not finite) is one no server sends.
    template <class Message>
    void Send(const Message& message) {
        net::NetworkWriter writer;
        if (net::WriteMessage(writer, message)) SendBytes(writer.Data());
    }

    void SendWithId(std::uint16_t id, std::span<const std::byte> bytes) {
        net::NetworkWriter writer;
        writer.WriteVarUInt(id);
        writer.WriteRaw(bytes);
        SendBytes(writer.Data());
    }

    static std::uint32_t NetIdOf(std::uint8_t byte) { return 1 + byte % NetIdCount; }

    net::SpawnMessage PlayerSpawn(std::uint32_t netId, bool isOwner, bool isLocalPlayer) const {
        net::SpawnMessage message;
        message.netId = netId;
        message.assetId = net::AssetIdOf(game::PlayerTemplate::Name);
        message.isOwner = isOwner;
        message.isLocalPlayer = isLocalPlayer;
        message.states = rig.playerStates;
        return message;
    }

    void SpawnFromChunk(std::span<const std::byte> bytes) {
        const std::uint8_t flags = ByteAt(bytes, 0);
        net::SpawnMessage message = PlayerSpawn(NetIdOf(flags), (flags & 0x10) != 0, (flags & 0x20) != 0);
        const std::size_t replaced = ByteAt(bytes, 1) % (message.states.size() + 1);
        if (replaced < message.states.size()) {
            message.states[replaced] = ToBytes(bytes.subspan(std::min<std::size_t>(2, bytes.size())));
        }
        Send(message);
    }

    void CallFromChunk(std::span<const std::byte> bytes) {
        if (rig.calls.empty() || bytes.empty()) return;
        const CallEntry& entry = rig.calls[ByteAt(bytes, 0) % rig.calls.size()];
        net::RpcMessage message;
        message.netId = PlayerNetId;
        message.componentIndex = entry.componentIndex;
        message.callId = entry.callId;
        message.arguments = ToBytes(bytes.subspan(1));
        Send(message);
    }

    void TransformsFromChunk(std::span<const std::byte> bytes) {
        net::TransformBatchMessage message;
        message.sequence = ByteAt(bytes, 0);
        const std::uint8_t time = ByteAt(bytes, 1);
        const bool isRawTime = (time & 0x80) != 0;
        message.serverTime = isRawTime ? DoubleAt(bytes, 2) : (time & 0x7f) * 0.05;
        const std::size_t keyframeAt = isRawTime ? 10 : 2;
        const std::uint8_t keyframe = ByteAt(bytes, keyframeAt);
        message.keyframe = keyframe & 0x03;
        message.isDelta = (keyframe & 0x80) != 0;
        const int unitSteps = message.isDelta ? 1 : 32;
        for (std::size_t at = keyframeAt + 1; at + 3 <= bytes.size(); at += 3) {
            message.netIdSteps.push_back(ByteAt(bytes, at) % 3);
            message.quantisedX.push_back(static_cast<std::int8_t>(ByteAt(bytes, at + 1)) * unitSteps);
            message.quantisedY.push_back(static_cast<std::int8_t>(ByteAt(bytes, at + 2)) * unitSteps);
        }
        Send(message);
    }

    ClientRig& rig;
    net::TransportConnectionId connection = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool isSilenced = (fuzz::SilenceLog(), true);
    (void)isSilenced;
    if (size == 0) return 0;
    Visit visit(Rig());
    if ((data[0] & 1) != 0) visit.Authenticate();
    for (const fuzz::Chunk& chunk : fuzz::SplitChunks(std::as_bytes(std::span(data + 1, size - 1)))) visit.Run(chunk);
    visit.Leave();
    return 0;
}
