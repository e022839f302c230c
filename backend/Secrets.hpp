#pragma once

#include "engine/core/Result.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace backend {

/// Argon2id work factors. Interactive() for real use (2 passes over 19 MiB); Fastest() keeps
/// tests quick. Every hash string names its own factors, so hashes made with other ones still verify.
struct PasswordParams {
    unsigned long long opsLimit = 2;
    std::size_t memLimitBytes = 19ull * 1024 * 1024;

    static PasswordParams Interactive();
    static PasswordParams Fastest();
};

/// Starts libsodium; false when it cannot run (the backend must not start then).
[[nodiscard]] bool InitSecrets();

/// An Argon2id hash string (salt and parameters inside), or nothing when hashing failed.
[[nodiscard]] std::optional<std::string> HashPassword(std::string_view password, PasswordParams params);
[[nodiscard]] bool VerifyPassword(const std::string& hash, std::string_view password);

/// `bytes` random bytes as lower-case hex.
[[nodiscard]] std::string RandomHex(std::size_t bytes);

/// A one-way digest (hex) under which tokens and session ids are stored.
[[nodiscard]] std::string DigestSecret(std::string_view secret);

/// Compares two secrets in time independent of where they differ.
[[nodiscard]] bool SecretEquals(std::string_view presented, std::string_view expected);

}  // namespace backend
