#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>

namespace net {

/// The server's static X25519 key pair. The private half is wiped when the value dies.
struct ServerKeyPair {
    static constexpr std::size_t KeyBytes = 32;

    std::array<std::byte, KeyBytes> publicKey{};
    std::array<std::byte, KeyBytes> privateKey{};

    ServerKeyPair() = default;
    ServerKeyPair(const ServerKeyPair&) = default;
    ServerKeyPair& operator=(const ServerKeyPair&) = default;
    ~ServerKeyPair();

    /// A fresh random key pair.
    [[nodiscard]] static ServerKeyPair Generate();
    /// True when the public half belongs to the private half.
    [[nodiscard]] bool IsConsistent() const;
};

/// 64 lowercase hex digits of the SHA-256 of a public key: what a client checks and logs.
[[nodiscard]] std::string Fingerprint(std::span<const std::byte> publicKey);

}  // namespace net
