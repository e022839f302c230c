/*
 * Creates X25519 key pairs, checks that two halves match and hashes a public key into a printable
 * fingerprint. Both creation and check derive the public half from the private one by base point
 * multiplication.
 */
#include "net/crypto/ServerKeyPair.hpp"

#include "net/crypto/Sodium.hpp"

#include <sodium.h>

namespace net {
namespace {

unsigned char* Raw(std::array<std::byte, ServerKeyPair::KeyBytes>& key) {
    return reinterpret_cast<unsigned char*>(key.data());
}

}  // namespace

ServerKeyPair::~ServerKeyPair() {
    sodium_memzero(privateKey.data(), privateKey.size());
}

ServerKeyPair ServerKeyPair::Generate() {
    InitSodium();
    ServerKeyPair keys;
    randombytes_buf(keys.privateKey.data(), keys.privateKey.size());
    crypto_scalarmult_base(Raw(keys.publicKey), Raw(keys.privateKey));
    return keys;
}

bool ServerKeyPair::IsConsistent() const {
    InitSodium();
    // Raw needs a mutable array, so a const method works on a copy, whose destructor wipes it.
    ServerKeyPair copy = *this;
    std::array<std::byte, KeyBytes> derived{};
    crypto_scalarmult_base(Raw(derived), Raw(copy.privateKey));
    return sodium_memcmp(derived.data(), publicKey.data(), KeyBytes) == 0;
}

std::string Fingerprint(std::span<const std::byte> publicKey) {
    InitSodium();
    unsigned char hash[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(hash, reinterpret_cast<const unsigned char*>(publicKey.data()), publicKey.size());
    // Two digits for each of 32 bytes plus the terminating zero: 65 characters.
    char hex[crypto_hash_sha256_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof(hex), hash, sizeof(hash));
    return hex;
}

}  // namespace net
