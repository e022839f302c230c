/*
 * Builds the shared context, taking its limits and thread counts from the settings it has just
 * stored.
 */
#include "backend/Context.hpp"

#include <algorithm>

namespace backend {

// The parameter config is already moved from, so the others read this->config, which works because
// that member is declared before them. A thread count of 0 or -2 becomes 1, and a negative queue
// length becomes 0.
Context::Context(ServerConfig config, std::unique_ptr<Database> database)
    : config(std::move(config)),
      database(std::move(database)),
      nameLimiter(this->config.maxFailuresPerName, this->config.failureWindowSeconds),
      addressLimiter(this->config.maxFailuresPerAddress, this->config.failureWindowSeconds),
      signUpLimiter(this->config.maxSignUpsPerAddress, this->config.signUpWindowSeconds),
      reportLimiter(this->config.maxReportsPerAccount, this->config.reportWindowSeconds),
      hashPool(static_cast<std::size_t>(std::max(1, this->config.hashThreadCount)),
               static_cast<std::size_t>(std::max(0, this->config.maxWaitingHashes))) {}

}  // namespace backend
