#pragma once

#include "engine/core/Component.hpp"

#include <cstdint>

namespace engine {
class World;
}

namespace game {

/// The client scene's developer commands: registers "gold" and "level" on the developer console
/// and sends them through the local player's PlayerDebugCommands.
class DebugConsoleManager final : public engine::Component {
public:
    static constexpr const char* GoldDescription = "Adds gold to the local player's account. Usage: gold 500";
    static constexpr const char* LevelDescription = "Sets the local player's level. Usage: level 25";

    void Start() override;

    /// After the first scene: removes every developer console unless this is the development
    /// environment or a development build.
    static void DisableInRelease(engine::World& world);

    void AddGold(std::int32_t amount);
    void SetLevel(std::int32_t level);
};

}  // namespace game
