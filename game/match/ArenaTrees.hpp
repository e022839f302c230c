#pragma once

#include "engine/render/Sprite.hpp"

#include <array>
#include <string_view>

namespace engine {
class Object;
class World;
}  // namespace engine

namespace game {

/// The trees the match set-up scatters over an arena: networked templates with a trunk collider on
/// "World" and a y-sorted picture drawn by code.
class ArenaTrees {
public:
    static constexpr std::array<std::string_view, 3> Names{"TreeOak", "TreePine", "TreeBirch"};
    static constexpr const char* LookName = "Look";
    /// The trunk's collider, centred this far above the object's foot.
    static constexpr float TrunkWidth = 0.4f;
    static constexpr float TrunkHeight = 0.3f;
    static constexpr float TrunkCentreY = 0.15f;

    static void Register(engine::World& world);
    static void BuildTree(engine::Object& tree, std::size_t variant);
    /// The picture of a variant: crown, trunk and shadow, foot at the bottom middle.
    [[nodiscard]] static engine::SpritePtr Picture(std::size_t variant);
};

}  // namespace game
