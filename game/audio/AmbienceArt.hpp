#pragma once

#include "engine/math/Vector.hpp"
#include "engine/render/Sprite.hpp"

#include <vector>

namespace engine {
class Object;
}

namespace game {

class ArenaAmbience;

/// Our pictures of the arena ambience, drawn by code (white, shaded by alpha, so the ambience's
/// colours tint them), and the ambience each arena gets.
class AmbienceArt {
public:
    /// Three soft cloud shapes, 5 to 7 units wide.
    [[nodiscard]] static std::vector<engine::SpritePtr> Clouds();
    /// Three dark cloud shadows for the weather, made once and shared.
    [[nodiscard]] static const std::vector<engine::SpritePtr>& CloudShadows();
    /// A slanted beam of light, fading toward its ends.
    [[nodiscard]] static engine::SpritePtr Shaft();
    /// A 3 × 3 glowing dot.
    [[nodiscard]] static engine::SpritePtr Firefly();
    /// Two small leaves.
    [[nodiscard]] static std::vector<engine::SpritePtr> Leaves();
    /// The shafts of an arena, offsets from its centre.
    [[nodiscard]] static std::vector<engine::Vec2> ShaftPositions();
    /// Fills the ambience's pictures and shafts before it wakes.
    static void Dress(ArenaAmbience& ambience);
};

}  // namespace game
