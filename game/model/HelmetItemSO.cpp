/*
 * Builds the helmet's panel text from its description and defense.
 */
#include "game/model/HelmetItemSO.hpp"

#include <fmt/format.h>

namespace game {

std::string HelmetItemSO::GetDescription() const { return fmt::format("{}\nDefense: {}", Description, defense); }

}  // namespace game
