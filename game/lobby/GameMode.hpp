#pragma once

#include <cstdint>

namespace game {

/// The match kind a lobby player queues for; travels as a VarInt, unknown numbers pass through.
enum class GameMode : std::int32_t { None = 0, Deathmatch = 1, TeamDeathmatch = 2 };

/// The mode's name in log lines: "Deathmatch", "TeamDeathmatch" or "None".
[[nodiscard]] constexpr const char* GameModeName(GameMode mode) {
    switch (mode) {
        case GameMode::Deathmatch:
            return "Deathmatch";
        case GameMode::TeamDeathmatch:
            return "TeamDeathmatch";
        default:
            return "None";
    }
}

}  // namespace game
