/*
 * Turns two X25519 results into the keys and proof of one link, and converts the two hello
 * messages to and from their fixed byte layouts. Server and client each compute the shared results
 * from their own private halves, then feed them through the same derivation, so equal inputs give
 * equal keys. The server sends its proof inside its hello, and the client compares it with the one
 * it derived itself. Intermediate secrets are wiped as soon as they have been used.
 */
#include "net/crypto/Handshake.hpp"

#include "net/crypto/Sodium.hpp"

#include <sodium.h>

#include <algorithm>
#include <string_view>

namespace net::handshake {
namespace {

// Opens the transcript, so two ends with different labels derive different keys and proofs.
constexpr std::string_view Label = "quorvane-link-1";

unsigned char* Raw(Key& key) {
    return reinterpret_cast<unsigned char*>(key.data());
}
const unsigned char* Raw(const Key& key) {
    return reinterpret_cast<const unsigned char*>(key.data());
}

// BLAKE2b keyed with a secret. The output length is part of the hash, and the key may be at most
// 64 bytes, which is exactly the size of the master secret passed in below.
void HashInto(Key& out, std::span<const unsigned char> key, std::span<const unsigned char> message) {
    crypto_generichash(Raw(out), out.size(), message.data(), message.size(), key.data(), key.size());
}

// dh1 = client ephemeral x server static (proves the static key), dh2 = client ephemeral x
// server ephemeral (forward secrecy).
std::optional<SessionKeys> Derive(const Key& dh1, const Key& dh2, const Key& clientEphemeral, const Key& serverStatic,
                                  const Key& serverEphemeral) {
    // 15 label bytes plus three 32-byte keys make 111 bytes. All parts have a fixed length, so no
    // separators are needed, but their order must be the same on both ends.
    std::vector<unsigned char> transcript(Label.begin(), Label.end());
    for (const Key* key : {&clientEphemeral, &serverStatic, &serverEphemeral}) {
        transcript.insert(transcript.end(), Raw(*key), Raw(*key) + KeyBytes);
    }
    std::array<unsigned char, 2 * KeyBytes> secret{};
    std::copy_n(Raw(dh1), KeyBytes, secret.begin());
    std::copy_n(Raw(dh2), KeyBytes, secret.begin() + KeyBytes);
    std::array<unsigned char, crypto_generichash_BYTES_MAX> master{};
    crypto_generichash(master.data(), master.size(), transcript.data(), transcript.size(), secret.data(), secret.size());
    sodium_memzero(secret.data(), secret.size());

    // Built in place because SessionKeys cannot be copied.
    std::optional<SessionKeys> keys(std::in_place);
    const auto derive = [&](Key& out, std::string_view purpose) {
        HashInto(out, master, std::span(reinterpret_cast<const unsigned char*>(purpose.data()), purpose.size()));
    };
    // Each direction gets its own key: both ends count their packets independently, so a shared
    // key would meet the same nonce twice.
    derive(keys->clientToServer, "client to server");
    derive(keys->serverToClient, "server to client");
    Key confirm{};
    derive(confirm, "confirm");
    // The proof is keyed by a value that depends on both shared results, and it covers the
    // transcript, so changing any of the three public keys changes it.
    HashInto(keys->proof, std::span(Raw(confirm), KeyBytes), transcript);
    sodium_memzero(confirm.data(), confirm.size());
    sodium_memzero(master.data(), master.size());
    return keys;
}

// Fails when the result is all zero, which happens for a low-order public key; such a result would
// be predictable by anyone.
bool Exchange(Key& out, const Key& privateKey, const Key& publicKey) {
    return crypto_scalarmult(Raw(out), Raw(privateKey), Raw(publicKey)) == 0;
}

}  // namespace

EphemeralKeyPair::EphemeralKeyPair() {
    // libsodium must be initialised before its random generator is used.
    InitSodium();
    // Any 32 random bytes will do as a private key, since X25519 clamps the scalar itself.
    randombytes_buf(privateKey.data(), privateKey.size());
    crypto_scalarmult_base(Raw(publicKey), Raw(privateKey));
}

EphemeralKeyPair::~EphemeralKeyPair() {
    sodium_memzero(privateKey.data(), privateKey.size());
}

// Moving a std::array of bytes copies it, so each instance has to wipe its own storage. The proof
// is left out because it is sent in the open.
SessionKeys::~SessionKeys() {
    sodium_memzero(clientToServer.data(), clientToServer.size());
    sodium_memzero(serverToClient.data(), serverToClient.size());
}

std::optional<SessionKeys> DeriveAsServer(const ServerKeyPair& server, const EphemeralKeyPair& ephemeral,
                                          const Key& clientEphemeral) {
    Key dh1{};
    Key dh2{};
    std::optional<SessionKeys> keys;
    // The static key pair comes first here and in DeriveAsClient; swapping the two on one side
    // alone would give keys that do not match.
    if (Exchange(dh1, server.privateKey, clientEphemeral) && Exchange(dh2, ephemeral.privateKey, clientEphemeral)) {
        keys = Derive(dh1, dh2, clientEphemeral, server.publicKey, ephemeral.publicKey);
    }
    // Reached on failure too, when dh1 may already hold a valid shared secret.
    sodium_memzero(dh1.data(), dh1.size());
    sodium_memzero(dh2.data(), dh2.size());
    return keys;
}

std::optional<SessionKeys> DeriveAsClient(const EphemeralKeyPair& ephemeral, const Key& serverStatic,
                                          const Key& serverEphemeral) {
    Key dh1{};
    Key dh2{};
    std::optional<SessionKeys> keys;
    // Mirrors the server: the client's ephemeral private key with the server's static public key
    // gives the same dh1 as the opposite halves do there.
    if (Exchange(dh1, ephemeral.privateKey, serverStatic) && Exchange(dh2, ephemeral.privateKey, serverEphemeral)) {
        keys = Derive(dh1, dh2, ephemeral.publicKey, serverStatic, serverEphemeral);
    }
    sodium_memzero(dh1.data(), dh1.size());
    sodium_memzero(dh2.data(), dh2.size());
    return keys;
}

bool ProofsMatch(const Key& expected, std::span<const std::byte> received) {
    // The length is tested first because crypto_verify_32 always reads 32 bytes.
    return received.size() == KeyBytes && crypto_verify_32(Raw(expected), reinterpret_cast<const unsigned char*>(received.data())) == 0;
}

std::vector<std::byte> MakeClientHello(const Key& clientEphemeral) {
    std::vector<std::byte> packet(ClientHelloBytes);
    packet[0] = std::byte{static_cast<std::uint8_t>(PacketType::ClientHello)};
    packet[1] = std::byte{Version};
    std::copy(clientEphemeral.begin(), clientEphemeral.end(), packet.begin() + 2);
    return packet;
}

std::optional<Key> ParseClientHello(std::span<const std::byte> packet) {
    // The size test comes first so that an empty or short packet is never indexed; trailing bytes
    // are refused as well.
    if (packet.size() != ClientHelloBytes || packet[0] != std::byte{static_cast<std::uint8_t>(PacketType::ClientHello)} ||
        packet[1] != std::byte{Version}) {
        return std::nullopt;
    }
    Key key{};
    std::copy_n(packet.begin() + 2, KeyBytes, key.begin());
    return key;
}

std::vector<std::byte> MakeServerHello(const ServerHello& hello) {
    std::vector<std::byte> packet(ServerHelloBytes);
    packet[0] = std::byte{static_cast<std::uint8_t>(PacketType::ServerHello)};
    packet[1] = std::byte{Version};
    // The three keys land at offsets 2, 34 and 66 and end at 98, the packet's full size.
    auto at = packet.begin() + 2;
    for (const Key* key : {&hello.serverStatic, &hello.serverEphemeral, &hello.proof}) {
        at = std::copy(key->begin(), key->end(), at);
    }
    return packet;
}

std::optional<ServerHello> ParseServerHello(std::span<const std::byte> packet) {
    if (packet.size() != ServerHelloBytes || packet[0] != std::byte{static_cast<std::uint8_t>(PacketType::ServerHello)} ||
        packet[1] != std::byte{Version}) {
        return std::nullopt;
    }
    // Only the layout has been checked at this point; the proof still has to go through
    // ProofsMatch.
    ServerHello hello;
    auto at = packet.begin() + 2;
    for (Key* key : {&hello.serverStatic, &hello.serverEphemeral, &hello.proof}) {
        std::copy_n(at, KeyBytes, key->begin());
        at += KeyBytes;
    }
    return hello;
}

}  // namespace net::handshake
