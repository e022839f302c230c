#pragma once

#include "engine/physics/LayerMask.hpp"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// Named layers and which pairs of them collide. Every pair collides until told otherwise.
/// Box2D filters with 16 category bits, so there are at most 16 layers.
class PhysicsLayers {
public:
    static constexpr int MaxLayers = 16;
    static constexpr int Default = 0;

    /// Starts with "Default", "World", "Chests", "Hittable" and "Player" (indices 0 to 4).
    PhysicsLayers();

    /// The index of a new layer, or of the layer of that name when it exists; -1 when full.
    int RegisterLayer(std::string_view name);
    /// -1 for an unknown name.
    [[nodiscard]] int IndexOf(std::string_view name) const;
    /// Empty for an index that names no layer.
    [[nodiscard]] std::string_view NameOf(int layer) const;
    [[nodiscard]] int Count() const { return static_cast<int>(names.size()); }
    /// Unknown names are logged and left out.
    [[nodiscard]] LayerMask MaskOf(std::initializer_list<std::string_view> layerNames) const;

    void SetLayersCollide(int a, int b, bool doCollide);
    [[nodiscard]] bool DoLayersCollide(int a, int b) const;
    /// The layers that the given layer collides with.
    [[nodiscard]] LayerMask CollisionMask(int layer) const;
    /// A layer index outside the table reads as "Default".
    [[nodiscard]] int Normalize(int layer) const { return layer >= 0 && layer < Count() ? layer : Default; }

private:
    std::vector<std::string> names;
    std::array<std::uint32_t, MaxLayers> collisionRows{};
};

}  // namespace engine
