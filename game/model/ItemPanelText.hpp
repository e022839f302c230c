#pragma once

#include "game/model/ItemSO.hpp"

#include <string>

namespace game {

/// The description text of the bag, equipment and shop panels: the item's Description, its
/// parameter lines, then one kind-specific part. Armour, boots, shields, bombs and placeables
/// show only the first two; their stats come from the comparison text.
[[nodiscard]] std::string BuildDescription(const ItemSO& item);

}  // namespace game
