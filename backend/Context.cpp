#include "backend/Context.hpp"

namespace backend {

Context::Context(ServerConfig config, std::unique_ptr<Database> database)
    : config(std::move(config)),
      database(std::move(database)),
      nameLimiter(this->config.maxFailuresPerName, this->config.failureWindowSeconds),
      addressLimiter(this->config.maxFailuresPerAddress, this->config.failureWindowSeconds),
      signUpLimiter(this->config.maxSignUpsPerAddress, this->config.signUpWindowSeconds),
      reportLimiter(this->config.maxReportsPerAccount, this->config.reportWindowSeconds) {}

}  // namespace backend
