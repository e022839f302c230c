/*
 * Fills a world's server address and key fingerprint from the build's values; Of looks the
 * settings up per World.
 */
#include "game/network/NetworkSettings.hpp"

#include "engine/core/World.hpp"

#include "game/network/BuildSettings.hpp"

namespace game {

NetworkSettings::NetworkSettings()
    : serverAddress(build::ServerAddress()), serverKeyFingerprint(build::ServerKeyFingerprint()) {}

NetworkSettings& NetworkSettings::Of(engine::World& world) { return world.Service<NetworkSettings>(); }

}  // namespace game
