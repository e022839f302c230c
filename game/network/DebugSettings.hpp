#pragma once

#include "game/network/BackendConfig.hpp"

#include <optional>
#include <string>

namespace game {

/// The server's keys from its environment, read anew at every use.
class DebugSettings {
public:
    /// "QUORVANE_SERVER_KEY"; none when unset.
    [[nodiscard]] static std::optional<std::string> ServerKey();
    /// "QUORVANE_DEBUG_KEY"; none when unset.
    [[nodiscard]] static std::optional<std::string> DebugKey();
    /// Adds "X-Server-Key" when the server key is set and not empty.
    static void AddServerKey(BackendConfig::Headers& headers);
};

}  // namespace game
