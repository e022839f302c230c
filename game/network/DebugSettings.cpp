/*
 * Reads the server's keys from the process environment and adds the server key to request headers
 * when there is one.
 */
#include "game/network/DebugSettings.hpp"

#include <cstdlib>

namespace game {
namespace {

std::optional<std::string> Environment(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable gives no value, while one set to nothing gives an empty string;
    // AddServerKey skips both.
    if (!value) return std::nullopt;
    return std::string(value);
}

}  // namespace

std::optional<std::string> DebugSettings::ServerKey() { return Environment("QUORVANE_SERVER_KEY"); }

std::optional<std::string> DebugSettings::DebugKey() { return Environment("QUORVANE_DEBUG_KEY"); }

void DebugSettings::AddServerKey(BackendConfig::Headers& headers) {
    const std::optional<std::string> key = ServerKey();
    if (key && !key->empty()) headers.emplace_back("X-Server-Key", *key);
}

}  // namespace game
