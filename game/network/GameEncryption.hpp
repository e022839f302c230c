#pragma once

#include <string>
#include <string_view>

namespace engine {
class World;
}

namespace net {
class NetworkManager;
}

namespace game {

/// Puts the encrypting transport in front of the manager's transport, loads the headless
/// server's key pair, and lets a client talk only to a server with the built-in key (or to its
/// own machine).
class GameEncryption {
public:
    static constexpr std::string_view DefaultKeyPath = "/opt/quorvane/arena/server-keys.json";
    static constexpr const char* KeyPathVariable = "QUORVANE_ENCRYPTION_KEYS";

    /// Once per manager, when it wakes; a manager that already encrypts is left alone.
    static void Wrap(net::NetworkManager* manager);
    /// Client: accepts a local server, or one whose key has the expected fingerprint.
    [[nodiscard]] static bool ValidateServerKey(engine::World& world, std::string_view fingerprint);
    /// Exactly "localhost", "127.0.0.1" or "::1".
    [[nodiscard]] static bool IsLocal(std::string_view address);
    /// The server's key file: the flag's path, else the environment's, else the default.
    [[nodiscard]] static std::string KeyPath(engine::World& world);
};

}  // namespace game
