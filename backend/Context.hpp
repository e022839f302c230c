#pragma once

#include "backend/Database.hpp"
#include "backend/HashPool.hpp"
#include "backend/RateLimiter.hpp"
#include "backend/ServerConfig.hpp"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace backend {

/// What every route handler shares: settings, storage, attempt limits, the password hashing
/// threads and the cosmetic prices.
struct Context {
    Context(ServerConfig config, std::unique_ptr<Database> database);

    [[nodiscard]] std::int64_t Now() const { return config.clock(); }
    [[nodiscard]] bool IsCosmetic(int itemId) const { return cosmeticPrices.contains(itemId); }

    ServerConfig config;
    std::unique_ptr<Database> database;
    RateLimiter nameLimiter;
    RateLimiter addressLimiter;
    RateLimiter signUpLimiter;  // per address
    RateLimiter reportLimiter;  // per user id
    std::unordered_map<int, int> cosmeticPrices;
    std::string dummyHash;  // verified against when a name is unknown, so timing tells nothing
    HashPool hashPool;
};

}  // namespace backend
