#pragma once

#include "engine/core/Component.hpp"
#include "engine/math/Vector.hpp"

#include "game/match/Zone.hpp"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace game {

/// The ground kinds of one arena as a square grid centred on this object: row 0 is the top row
/// (largest y), column 0 the left column (smallest x). Placement asks it which ground a point
/// lies on.
class ArenaZoneMap final : public engine::Component {
public:
    static constexpr int DefaultSize = 128;
    static constexpr float DefaultCellSize = 0.5f;

    /// Whether the grid holds exactly size x size cells.
    [[nodiscard]] bool HasData() const;
    /// Replaces the grid, its size and its cell size.
    void SetData(std::vector<std::uint8_t> data, int mapSize, float mapCellSize);

    /// Grass without data; Forest outside the grid; else the cell's zone.
    [[nodiscard]] Zone At(engine::Vec2 worldPos) const;
    /// True without data; else whether the zone at the point is one of the allowed.
    [[nodiscard]] bool Allows(engine::Vec2 worldPos, std::initializer_list<Zone> allowed) const;

    [[nodiscard]] int Size() const { return size; }
    [[nodiscard]] float CellSize() const { return cellSize; }
    [[nodiscard]] const std::vector<std::uint8_t>& Zones() const { return zones; }

private:
    int size = DefaultSize;
    float cellSize = DefaultCellSize;
    std::vector<std::uint8_t> zones;
};

}  // namespace game
