#pragma once

#include <cstdint>
#include <string>

namespace game {

/// What the server verified about a connection's login; kept on the connection for its lifetime.
struct AuthData {
    std::int32_t userId = 0;
    std::string playerName;
    std::int32_t wonMatches = 0;
    std::int32_t gold = 0;
    std::string token;
    std::string sessionId;
};

}  // namespace game
