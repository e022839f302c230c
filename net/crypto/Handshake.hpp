#pragma once

#include "net/crypto/ServerKeyPair.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The encrypted link's handshake (see README.md in this folder):
//   client -> server  ClientHello  [1][version][client ephemeral public 32]
//   server -> client  ServerHello  [2][version][server static public 32][server ephemeral public 32][proof 32]
//   client -> server  Confirm      [3][counter 8][tag 16]   (first sealed packet)
//   either way        Data         [4][counter 8][ciphertext][tag 16]
// Both X25519 results (client ephemeral with server static, and with server ephemeral) key a
// BLAKE2b over the transcript; the proof shows the server holds its static private key.
namespace net::handshake {

constexpr std::uint8_t Version = 1;
constexpr std::size_t KeyBytes = 32;
constexpr std::size_t ClientHelloBytes = 2 + KeyBytes;
constexpr std::size_t ServerHelloBytes = 2 + 3 * KeyBytes;

enum class PacketType : std::uint8_t { ClientHello = 1, ServerHello = 2, Confirm = 3, Data = 4 };

using Key = std::array<std::byte, KeyBytes>;

/// A throw-away X25519 key pair; the private half is wiped when it dies.
struct EphemeralKeyPair {
    Key publicKey{};
    Key privateKey{};

    EphemeralKeyPair();
    EphemeralKeyPair(const EphemeralKeyPair&) = delete;
    EphemeralKeyPair& operator=(const EphemeralKeyPair&) = delete;
    ~EphemeralKeyPair();
};

/// What both sides derive; wiped when it dies.
struct SessionKeys {
    Key clientToServer{};
    Key serverToClient{};
    Key proof{};

    SessionKeys() = default;
    SessionKeys(const SessionKeys&) = delete;
    SessionKeys& operator=(const SessionKeys&) = delete;
    SessionKeys(SessionKeys&&) = default;  // the moved-from copy is wiped by its destructor
    SessionKeys& operator=(SessionKeys&&) = default;
    ~SessionKeys();
};

/// Server side; std::nullopt when the client's key is a low-order point.
[[nodiscard]] std::optional<SessionKeys> DeriveAsServer(const ServerKeyPair& server, const EphemeralKeyPair& ephemeral,
                                                        const Key& clientEphemeral);
/// Client side; std::nullopt when a server key is a low-order point.
[[nodiscard]] std::optional<SessionKeys> DeriveAsClient(const EphemeralKeyPair& ephemeral, const Key& serverStatic,
                                                        const Key& serverEphemeral);

/// Constant-time comparison of two proofs.
[[nodiscard]] bool ProofsMatch(const Key& expected, std::span<const std::byte> received);

[[nodiscard]] std::vector<std::byte> MakeClientHello(const Key& clientEphemeral);
[[nodiscard]] std::optional<Key> ParseClientHello(std::span<const std::byte> packet);

struct ServerHello {
    Key serverStatic{};
    Key serverEphemeral{};
    Key proof{};
};
[[nodiscard]] std::vector<std::byte> MakeServerHello(const ServerHello& hello);
[[nodiscard]] std::optional<ServerHello> ParseServerHello(std::span<const std::byte> packet);

}  // namespace net::handshake
