#pragma once

#include "backend/Database.hpp"
#include "backend/RateLimiter.hpp"
#include "backend/ServerConfig.hpp"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace backend {

/// What every route handler shares: settings, storage, attempt limits and the cosmetic prices.
struct Context {
    Context(ServerConfig config, std::unique_ptr<Database> database);

    [[nodiscard]] std::int64_t Now() const { return config.clock(); }
    [[nodiscard]] bool IsCosmetic(int itemId) const { return cosmeticPrices.contains(itemId); }

    ServerConfig config;
    std::unique_ptr<Database> database;
    RateLimiter nameLimiter;
    RateLimiter addressLimiter;
    std::unordered_map<int, int> cosmeticPrices;
    std::string dummyHash;  // verified against when a name is unknown, so timing tells nothing
};

}  // namespace backend
