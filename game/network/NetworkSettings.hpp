#pragma once

#include <optional>
#include <string>

namespace engine {
class World;
}

namespace game {

/// The game server settings of one World: the build's values unless a development build
/// overrode them at start.
struct NetworkSettings {
    NetworkSettings();

    [[nodiscard]] static NetworkSettings& Of(engine::World& world);

    std::string serverAddress;
    std::string serverKeyFingerprint;
    /// The server's key file chosen by flag; wins over the environment.
    std::optional<std::string> keyFilePath;
};

}  // namespace game
