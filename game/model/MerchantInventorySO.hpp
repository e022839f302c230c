#pragma once

#include "game/model/ItemSO.hpp"

#include <vector>

namespace game {

/// One merchant's stock, in display order.
struct MerchantInventorySO {
    std::vector<ItemPtr> Items;
};

}  // namespace game
