/*
 * Starts libsodium; a repeated call passes because sodium_init then returns 1, not an error.
 */
#include "net/crypto/Sodium.hpp"

#include "engine/log/Log.hpp"

#include <sodium.h>

#include <cstdlib>

namespace net {

void InitSodium() {
    if (sodium_init() < 0) {
        engine::log::Error("encryption", "libsodium could not start");
        std::abort();
    }
}

}  // namespace net
