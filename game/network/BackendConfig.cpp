/*
 * Holds the backend's base address, taken from the build settings unless another is given, and
 * builds the headers that carry a login session.
 */
#include "game/network/BackendConfig.hpp"

#include "engine/core/World.hpp"

#include "game/network/BuildSettings.hpp"

namespace game {

BackendConfig::BackendConfig() : BackendConfig(std::string(build::BackendUrl())) {}

BackendConfig::BackendConfig(std::string url) { SetBaseUrl(std::move(url)); }

BackendConfig& BackendConfig::Of(engine::World& world) { return world.Service<BackendConfig>(); }

// Every trailing slash is dropped, so an address is stored alike with or without them.
void BackendConfig::SetBaseUrl(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    baseUrl = std::move(url);
}

BackendConfig::Headers BackendConfig::SessionHeaders(const std::string& token, const std::string& sessionId) {
    return {{"Authorization", "Bearer " + token}, {"X-Session-Id", sessionId}};
}

}  // namespace game
