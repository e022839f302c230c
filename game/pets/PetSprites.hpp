#pragma once

#include "engine/math/Color.hpp"
#include "engine/math/Vector.hpp"
#include "engine/render/Sprite.hpp"

#include <memory>
#include <string_view>
#include <vector>

namespace engine {
class World;
}

namespace game {

/// The small sprite library of the pet and monster pictures: it cuts sheets of 4 x 4 cells of 16
/// pixels into frames and builds the small sprites drawn from rows of characters. Client only.
class PetSprites {
public:
    using Frames = std::shared_ptr<const std::vector<engine::SpritePtr>>;

    static constexpr int CellSize = 16;
    static constexpr int CellsPerSide = 4;
    static constexpr float PixelsPerUnit = 32.0f;

    /// The frames of the picture "Pets/" + `sheet`.
    [[nodiscard]] static Frames Get(engine::World& world, std::string_view sheet);
    /// The 16 frames of the picture at `path`, frame 4 column + row with rows from the top, pivot
    /// at the bottom centre; none (with a warning, cached only when found) when it is missing.
    [[nodiscard]] static Frames GetPath(engine::World& world, std::string_view path);
    /// A sprite from rows of characters, first row on top: 'R' or 'X' the main colour, 'W' a
    /// pale pink, 'o' the outline, anything else transparent.
    [[nodiscard]] static engine::SpritePtr FromPattern(const std::vector<std::string_view>& rows, engine::Vec2 pivot,
                                                       engine::Color32 main, engine::Color32 outline);
    /// The soft oval laid under pets and bats (white; callers tint it).
    [[nodiscard]] static engine::SpritePtr Shadow();
};

}  // namespace game
