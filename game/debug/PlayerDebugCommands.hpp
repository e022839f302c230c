#pragma once

#include "engine/core/Task.hpp"

#include "net/core/NetworkBehaviour.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {
class World;
}

namespace game {

/// Carries the developer console's commands from the owning client to the server, which runs them
/// only inside the development environment.
class PlayerDebugCommands final : public net::NetworkBehaviour {
public:
    /// The backend knows no time limit for this call; ours gives up after this.
    static constexpr int DebugGoldTimeoutSeconds = 10;

    PlayerDebugCommands();

    /// The backend address of the gold call.
    [[nodiscard]] std::string DebugGoldUrl() const;

    /// Whether this World's server counts as running inside the development environment: the
    /// build decides, and a World may only be refused further (tests of the refusal).
    [[nodiscard]] static bool IsDevelopmentEnvironment(const engine::World& world);
    static void RefuseInWorld(engine::World& world);

    // Commands (owning client to server)
    void CmdDebugAddGold(std::int32_t amount);
    void CmdDebugSetLevel(std::int32_t newLevel);

    /// Server: the gate of both commands; a refusal is logged with the sender.
    [[nodiscard]] bool DebugAllowed(std::string_view what) const;

private:
    engine::Task DebugAddGoldRoutine(std::int32_t userId, std::int32_t amount);
};

}  // namespace game
