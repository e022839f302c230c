#pragma once

#include "backend/Secrets.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace backend {

/// Seconds since the Unix epoch; tests pass a clock they step by hand.
using Clock = std::function<std::int64_t()>;

struct ServerConfig {
    std::string databasePath;
    std::string bindAddress = "127.0.0.1";
    int port = 0;           // 0 picks a free port
    std::string serverKey;  // empty: every server-only call is refused
    std::string debugKey;   // empty: the developer gold call is refused
    std::string certFile;   // both set: HTTPS
    std::string keyFile;
    std::string downloadsDir;        // empty: /downloads/ answers 404
    std::string cosmeticPricesFile;  // JSON object {"<itemId>": price}; empty: no cosmetics sold
    int sessionExpirySeconds = 90;   // a session without heartbeat or call for this long ends
    PasswordParams passwordParams = PasswordParams::Interactive();
    int maxFailuresPerName = 5;
    int maxFailuresPerAddress = 30;
    int failureWindowSeconds = 300;
    int maxSignUpsPerAddress = 10;  // accounts created from one address within the sign-up window
    int signUpWindowSeconds = 3600;
    int maxReportsPerAccount = 10;  // reports stored for one account within the report window
    int reportWindowSeconds = 3600;
    std::size_t maxBodyBytes = 64 * 1024;
    int threadCount = 32;                   // HTTP workers; a connection holds one only while a request runs
    int headDeadlineMilliseconds = 10'000;  // a request head must arrive whole within this
    int bodyDeadlineMilliseconds = 10'000;  // and its body within this after the head
    int idleTimeoutMilliseconds = 5'000;    // a kept-alive connection without a request closes
    int maxConnectionsPerAddress = 32;      // further connections from one address get 503
    int hashThreadCount = 4;                // password hashes at once (each holds its memory cost)
    int maxWaitingHashes = 16;              // further logins and sign-ups get 503 until the queue drains
    Clock clock;                            // empty: the system clock
};

}  // namespace backend
