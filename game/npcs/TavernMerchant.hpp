#pragma once

#include "engine/math/Vector.hpp"

#include <string_view>

namespace engine {
class World;
}

namespace game {

/// Fred, the tavern's merchant: his figure, collider, hidden name and stock (assets/Items).
class TavernMerchant {
public:
    static constexpr const char* ObjectName = "Fred";
    static constexpr std::string_view StockPath = "Items/merchant_stock";
    static constexpr engine::Vec2 Position{5.5f, 2.2f};
    static constexpr std::size_t MaxStock = 16;

    /// Places him; the item database must have woken.
    static void Build(engine::World& world);
};

}  // namespace game
