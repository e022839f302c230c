#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace game {

/// The ground kind of one cell of an arena's zone grid; the byte values are stored with the grid.
enum class Zone : std::uint8_t { Grass = 0, Path = 1, Plaza = 2, Water = 3, Forest = 4, Decor = 5 };

/// The zone of that name ("Grass", "Path", ...), or none.
[[nodiscard]] std::optional<Zone> ZoneFromName(std::string_view name);

}  // namespace game
