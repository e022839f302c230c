/*
 * Wraps libsodium for password hashes, random values and digests. InitSecrets has to succeed
 * before the other functions are used. Passwords get a salted, deliberately slow hash, while
 * secrets go through a fast unsalted digest, so the same secret gives the same text each time and
 * can be looked up by it.
 */
#include "backend/Secrets.hpp"

#include <sodium.h>

#include <array>
#include <vector>

namespace backend {

PasswordParams PasswordParams::Interactive() { return {2, 19ull * 1024 * 1024}; }

PasswordParams PasswordParams::Fastest() { return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN}; }

// sodium_init returns 1 when the library is already running, so a repeated call succeeds as well.
bool InitSecrets() { return sodium_init() >= 0; }

std::optional<std::string> HashPassword(std::string_view password, PasswordParams params) {
    std::array<char, crypto_pwhash_STRBYTES> hash{};
    if (crypto_pwhash_str_alg(hash.data(), password.data(), password.size(), params.opsLimit, params.memLimitBytes,
                              crypto_pwhash_ALG_ARGON2ID13) != 0) {
        return std::nullopt;
    }
    return std::string(hash.data());
}

bool VerifyPassword(const std::string& hash, std::string_view password) {
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

std::string RandomHex(std::size_t bytes) {
    std::vector<unsigned char> raw(bytes);
    randombytes_buf(raw.data(), raw.size());
    // sodium_bin2hex also writes a terminating null: 16 bytes need 33 characters, and pop_back
    // leaves 32.
    std::string hex(bytes * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), raw.data(), raw.size());
    hex.pop_back();
    return hex;
}

std::string DigestSecret(std::string_view secret) {
    std::array<unsigned char, crypto_generichash_BYTES> digest{};
    crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(secret.data()),
                       secret.size(), nullptr, 0);
    std::string hex(digest.size() * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
    hex.pop_back();
    return hex;
}

bool SecretEquals(std::string_view presented, std::string_view expected) {
    // Digests have one fixed length, so sodium_memcmp gets equal sizes whatever the lengths of the
    // inputs.
    std::string left = DigestSecret(presented);
    std::string right = DigestSecret(expected);
    return sodium_memcmp(left.data(), right.data(), left.size()) == 0;
}

}  // namespace backend
