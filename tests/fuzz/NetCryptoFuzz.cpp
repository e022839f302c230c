// Feeds arbitrary datagrams to the encrypted receive path. The first byte picks the scene:
//   0  a raw peer talks to the server before any handshake
//   1  a peer that completed a real handshake sends a mix of sealed, replayed and raw packets
//   2  a raw server answers an encrypting client
// Each following chunk is [header][bytes]: header bit 0 the channel, bits 1-2 the kind (raw,
// sealed, replay of an earlier sealed packet, clock step), bits 3-7 the length.

#include "engine/log/Log.hpp"
#include "net/crypto/EncryptedTransport.hpp"
#include "net/crypto/Handshake.hpp"
#include "net/crypto/SecureSession.hpp"
#include "net/transport/MemoryTransport.hpp"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using net::Channel;

// The bytes are a view into the fuzzer's input, not a copy, so a chunk must not outlive that
// buffer.
struct Chunk {
    Channel channel = Channel::Reliable;
    int kind = 0;
    std::span<const std::byte> bytes;
};

std::vector<Chunk> Split(std::span<const std::byte> input) {
    std::vector<Chunk> chunks;
    std::size_t at = 0;
    while (at < input.size()) {
        // Header 0x1B (binary 00011011) gives bit 0 set for Unreliable, kind 1 for sealed and 0x1B
        // >> 3 = 3 bytes of payload.
        const auto header = std::to_integer<std::uint8_t>(input[at++]);
        // Clamping to what is left keeps subspan in range, and a header that ends the input yields
        // an empty chunk. The loop ends because each header moves the position on, even when the
        // length is 0.
        const std::size_t length = std::min<std::size_t>(header >> 3, input.size() - at);
        chunks.push_back({(header & 1) ? Channel::Unreliable : Channel::Reliable, (header >> 1) & 3, input.subspan(at, length)});
        at += length;
    }
    return chunks;
}

// One key pair serves the whole process, made on first use, so inputs don't each pay for
// generating it.
const net::ServerKeyPair& Keys() {
    static const net::ServerKeyPair keys = net::ServerKeyPair::Generate();
    return keys;
}

// The clock lambdas capture this, so a Scene has to stay at the address where it was built. The
// member order matters too: the network is built before the two transports that refer to it and is
// destroyed after them.
struct Scene {
    double now = 0.0;
    net::MemoryNetwork network{net::MemoryNetworkDef{.clock = [this] { return now; }}};
    net::EncryptedTransport server{net::EncryptedTransportDef{
        .inner = std::make_unique<net::MemoryTransport>(network), .serverKeys = Keys(), .clock = [this] { return now; }}};
    net::MemoryTransport raw{network};

    // The server polls first, so an answer it sends while polling can be picked up by the raw peer
    // in the same pump.
    void Pump() {
        (void)server.Poll();
        (void)raw.Poll();
    }
};

void RawPeer(std::span<const std::byte> input) {
    Scene scene;
    // The server starts on port 0, so the peer has to ask for the port actually in use. A failed
    // setup aborts, as the run would otherwise pass without testing anything.
    if (!scene.server.ServerStart(0) || !scene.raw.ClientConnect("fuzz", scene.server.ServerPort())) std::abort();
    scene.Pump();
    for (const Chunk& chunk : Split(input)) {
        // A clock step still sends its bytes. With no session to seal with, kinds 1 and 2 go out
        // raw, just like kind 0.
        if (chunk.kind == 3) scene.now += 1.0;
        scene.raw.ClientSend(chunk.channel, chunk.bytes);
        scene.Pump();
    }
}

// Plays the client's half of the handshake by hand on the raw transport, which leaves the session
// keys here to seal packets with and lets sealed and raw packets share one connection.
void HandshakenPeer(std::span<const std::byte> input) {
    Scene scene;
    if (!scene.server.ServerStart(0) || !scene.raw.ClientConnect("fuzz", scene.server.ServerPort())) std::abort();
    scene.Pump();
    const net::handshake::EphemeralKeyPair ephemeral;
    scene.raw.ClientSend(Channel::Reliable, net::handshake::MakeClientHello(ephemeral.publicKey));
    (void)scene.server.Poll();
    std::unique_ptr<net::SecureSession> session;
    for (const auto& event : scene.raw.Poll()) {
        const auto hello = net::handshake::ParseServerHello(event.data);
        if (!hello) continue;
        const auto keys = net::handshake::DeriveAsClient(ephemeral, hello->serverStatic, hello->serverEphemeral);
        // Matching proofs show that both sides derived the same keys; without that, the sealed
        // chunks below would not reach the code behind decryption.
        if (!keys || !net::handshake::ProofsMatch(keys->proof, hello->proof)) std::abort();
        session = std::make_unique<net::SecureSession>(keys->clientToServer, keys->serverToClient);
    }
    if (!session) std::abort();
    std::vector<std::pair<Channel, std::vector<std::byte>>> sent;
    for (const Chunk& chunk : Split(input)) {
        if (chunk.kind == 0) {
            scene.raw.ClientSend(chunk.channel, chunk.bytes);
        } else if (chunk.kind == 1) {
            // An empty sealed chunk becomes a Confirm and one with bytes becomes Data, so the
            // input decides when, and whether, the Confirm is sent.
            const auto type = chunk.bytes.empty() ? net::handshake::PacketType::Confirm : net::handshake::PacketType::Data;
            auto packet = session->Seal(type, chunk.channel, chunk.bytes);
            scene.raw.ClientSend(chunk.channel, *packet);
            // Kept for later replays, and moved only after the send, which still needs the bytes.
            sent.emplace_back(chunk.channel, std::move(*packet));
        } else if (chunk.kind == 2 && !sent.empty()) {
            // The chunk's length picks the packet, its content being ignored: length 5 with 3
            // packets sent replays index 2.
            const auto& [channel, packet] = sent[chunk.bytes.size() % sent.size()];
            // A Reliable chunk replays on the packet's own channel; an Unreliable one forces
            // Unreliable, so a packet sealed for Reliable can also arrive on the other channel.
            scene.raw.ClientSend(chunk.channel == Channel::Reliable ? channel : Channel::Unreliable, packet);
        } else {
            // Reached by kind 3, and by a replay when nothing has been sealed yet.
            scene.now += 1.0;
        }
        scene.Pump();
    }
}

// Swaps the roles: the encrypting client is under test and accepts any server key, so a hello is
// not turned away for the key it carries.
void RawServer(std::span<const std::byte> input) {
    double now = 0.0;
    net::MemoryNetwork network{net::MemoryNetworkDef{.clock = [&now] { return now; }}};
    net::MemoryTransport server{network};
    net::EncryptedTransport client{net::EncryptedTransportDef{
        .inner = std::make_unique<net::MemoryTransport>(network),
        .validateServerKey = [](std::span<const std::byte>, std::string_view) { return true; },
        .clock = [&now] { return now; }}};
    if (!server.ServerStart(0) || !client.ClientConnect("fuzz", server.ServerPort())) std::abort();
    net::TransportConnectionId connection = 0;
    for (const auto& event : server.Poll()) connection = event.connectionId;
    (void)client.Poll();
    for (const Chunk& chunk : Split(input)) {
        if (chunk.kind == 3) now += 1.0;
        server.ServerSend(connection, chunk.channel, chunk.bytes);
        (void)client.Poll();
        (void)server.Poll();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Every refused packet logs a line; written out, they would cost more than the decoding.
    static const bool isSilenced = [] {
        engine::log::SetConsoleEnabled(false);
        return true;
    }();
    (void)isSilenced;
    // Has to come before data[0] is read; a single byte is enough to run a scene's setup with no
    // chunks.
    if (size == 0) return 0;
    const auto input = std::as_bytes(std::span(data + 1, size - 1));
    switch (data[0] % 3) {
        case 0: RawPeer(input); break;
        case 1: HandshakenPeer(input); break;
        case 2: RawServer(input); break;
    }
    return 0;
}
