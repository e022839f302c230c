#pragma once

#include "engine/math/Vector.hpp"
#include "engine/render/Sprite.hpp"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace game {

struct ArenaLayout;

/// The client's pictures of the arenas, made once per World and shared by every arena of a
/// layout: the ground painted from the zone grid in square chunks, the outer wall and the decor
/// pieces drawn from rows of characters.
class ArenaArt {
public:
    /// Ground pixels per unit: one zone cell of 0.5 units is 8 x 8 pixels.
    static constexpr float GroundPixelsPerUnit = 16.0f;
    /// Cells per side of one ground chunk.
    static constexpr int ChunkCells = 32;

    struct Piece {
        engine::SpritePtr sprite;
        engine::Vec2 offset;  ///< from the arena centre, in units
    };

    /// The ground chunks of a layout, row by row from the top.
    [[nodiscard]] const std::vector<Piece>& Ground(const ArenaLayout& layout);
    /// The four sides of the outer wall (top, bottom, left, right) along the grid's edge.
    [[nodiscard]] const std::vector<Piece>& Walls(const ArenaLayout& layout);
    /// The picture of a decor kind ("rock", "pillar"); a rock for a kind without its own.
    [[nodiscard]] engine::SpritePtr Decor(std::string_view kind);

private:
    std::map<std::string, std::vector<Piece>, std::less<>> grounds;
    std::map<std::string, std::vector<Piece>, std::less<>> walls;
    std::map<std::string, engine::SpritePtr, std::less<>> decor;
};

}  // namespace game
