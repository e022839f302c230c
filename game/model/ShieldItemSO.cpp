/*
 * Builds the shield's text from its description and defense value.
 */
#include "game/model/ShieldItemSO.hpp"

#include <fmt/format.h>

namespace game {

std::string ShieldItemSO::GetDescription() const { return fmt::format("{}\nDefense: {}", Description, defense); }

}  // namespace game
