/*
 * Assembles an item's panel text from its description, its parameter lines and a part chosen by
 * the item's runtime type.
 */
#include "game/model/ItemPanelText.hpp"

#include "game/model/CosmeticItemSO.hpp"
#include "game/model/EdibleItemSO.hpp"
#include "game/model/HelmetItemSO.hpp"
#include "game/model/MaterialItemSO.hpp"
#include "game/model/WeaponItemSO.hpp"

#include <fmt/format.h>

namespace game {

namespace {

// Weapons contribute their effect line rather than GetDescription, which would repeat the
// Description already placed by BuildDescription. Edibles add no line break of their own, unlike
// the other kinds, and a helmet without a tech bonus of at least 1 adds nothing.
std::string KindPart(const ItemSO& item) {
    if (const auto* weapon = dynamic_cast<const WeaponItemSO*>(&item)) {
        const std::string effect = WeaponItemSO::EffectText(weapon->effect, weapon->effectPower);
        return effect.empty() ? std::string() : effect + "\n";
    }
    if (dynamic_cast<const EdibleItemSO*>(&item)) return item.GetDescription();
    if (dynamic_cast<const CosmeticItemSO*>(&item) || dynamic_cast<const MaterialItemSO*>(&item)) {
        return item.GetDescription() + "\n";
    }
    if (const auto* helmet = dynamic_cast<const HelmetItemSO*>(&item); helmet && helmet->techBonus >= 1) {
        return fmt::format("<color=#b48cff>Tech: +{}</color>\n", helmet->techBonus);
    }
    return {};
}

}  // namespace

std::string BuildDescription(const ItemSO& item) {
    std::string text = item.Description + "\n";
    for (const ItemParameter& parameter : item.DefaultParametersList) {
        // A parameter without an asset has neither name nor format, and reading it would
        // dereference null.
        if (!parameter.itemParameter) continue;
        text += parameter.itemParameter->ParameterName() + ": " +
                parameter.itemParameter->FormatValue(parameter.value) + "\n";
    }
    return text + KindPart(item);
}

}  // namespace game
