/*
 * Builds the boots' panel text; unlike armor, it prints zero speed too.
 */
#include "game/model/BootsItemSO.hpp"

#include <fmt/format.h>

namespace game {

std::string BootsItemSO::GetDescription() const {
    return fmt::format("{}\nDefense: {}\nSpeed: {}\n", Description, defense, speed);
}

}  // namespace game
