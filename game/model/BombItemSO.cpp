/*
 * Describes a bomb and, when used, hands it to the character's IBombDropper, which does the actual
 * drop.
 */
#include "game/model/BombItemSO.hpp"

#include "engine/core/Object.hpp"
#include "engine/math/Format.hpp"

#include "game/model/IBombDropper.hpp"

#include <fmt/format.h>

namespace game {

std::string BombItemSO::GetDescription() const {
    std::string text = Description.empty() ? std::string() : Description + "\n";
    return text + fmt::format("Explodes {} s after dropping\nDamage: {} to nearby enemies",
                              engine::Format::UpToOneDecimal(fuse), damage);
}

bool BombItemSO::PerformAction(engine::Object& character) const {
    auto* dropper = character.Get<IBombDropper>();
    // Passes on the dropper's own answer, so a drop it refuses also refuses the use.
    return dropper && dropper->DropBomb(*this);
}

}  // namespace game
