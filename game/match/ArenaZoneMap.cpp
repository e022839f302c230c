/*
 * Stores an arena's ground grid and turns world positions into cells, so that callers can test
 * which ground a point lies on.
 */
#include "game/match/ArenaZoneMap.hpp"

#include "engine/core/Object.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace game {

bool ArenaZoneMap::HasData() const {
    return size > 0 && zones.size() == static_cast<std::size_t>(size) * static_cast<std::size_t>(size);
}

void ArenaZoneMap::SetData(std::vector<std::uint8_t> data, int mapSize, float mapCellSize) {
    zones = std::move(data);
    size = mapSize;
    cellSize = mapCellSize;
}

Zone ArenaZoneMap::At(engine::Vec2 worldPos) const {
    if (!HasData() || !(cellSize > 0.0f)) return Zone::Grass;
    const engine::Vec3 origin = GetObject().Position();
    const double half = size / 2.0;
    // With 128 cells of 0.5, a point 0.6 right of and 0.6 above the centre gives column 65 and row
    // 62.
    const double column = std::floor((worldPos.x - origin.x) / cellSize + half);
    const double row = std::floor(half - (worldPos.y - origin.y) / cellSize);
    // Tested as doubles before the casts to an unsigned index; the negated form also sends NaN to
    // Forest.
    if (!(column >= 0.0 && column < size && row >= 0.0 && row < size)) return Zone::Forest;
    const auto index =
        static_cast<std::size_t>(column) + static_cast<std::size_t>(row) * static_cast<std::size_t>(size);
    return static_cast<Zone>(zones[index]);
}

bool ArenaZoneMap::Allows(engine::Vec2 worldPos, std::initializer_list<Zone> allowed) const {
    if (!HasData()) return true;
    return std::ranges::find(allowed, At(worldPos)) != allowed.end();
}

}  // namespace game
