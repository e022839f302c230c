#pragma once

#include "engine/math/Color.hpp"
#include "engine/math/Vector.hpp"
#include "engine/render/Sprite.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class World;
}

namespace game {

/// The sprites of pets and of the monsters drawn like them: 4 x 4 sheets of 16-pixel cells cut
/// into frames, and the small shadow, heart and minimap marker drawn from rows. Caches per World.
class PetSprites {
public:
    using Frames = std::shared_ptr<const std::vector<engine::SpritePtr>>;

    static constexpr int CellPixels = 16;
    static constexpr int Cells = 4;
    static constexpr float PixelsPerUnit = 32.0f;

    /// The frames of the sheet "Pets/" + sheet.
    [[nodiscard]] static Frames Get(engine::World& world, std::string_view sheet);
    /// The 16 frames of the picture at that asset path, frame 4c + r cut from column c and row r
    /// (rows from the top); none, with a warning at every call, while the picture is missing.
    [[nodiscard]] static Frames GetPath(engine::World& world, std::string_view path);
    /// A sprite from rows of characters, the first row on top: 'R' and 'X' take `main`, 'o'
    /// `outline`, 'W' a pale highlight; everything else is transparent.
    [[nodiscard]] static engine::SpritePtr FromPattern(const std::vector<std::string_view>& rows, engine::Vec2 pivot,
                                                       engine::Color32 main, engine::Color32 outline);

    [[nodiscard]] static engine::SpritePtr Shadow(engine::World& world);
    [[nodiscard]] static engine::SpritePtr Heart(engine::World& world);
    [[nodiscard]] static engine::SpritePtr MinimapMarker(engine::World& world);
};

}  // namespace game
