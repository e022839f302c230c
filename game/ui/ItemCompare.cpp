/*
 * Turns an item and the player's worn equipment into short rich-text comparisons. Build finds what
 * is worn in the candidate's slot through Worn, and Diff reduces both items to Stats and subtracts
 * worn from candidate, so a positive number is an improvement. AddInt, AddFloat and AddPercent
 * drop differences too small to show and colour the others. EquippedMessage uses the same Diff for
 * the message about a newly equipped item.
 */
#include "game/ui/ItemCompare.hpp"

#include "engine/core/Object.hpp"
#include "engine/math/Format.hpp"
#include "engine/math/MathUtil.hpp"

#include "game/model/ArmorItemSO.hpp"
#include "game/model/BootsItemSO.hpp"
#include "game/model/HelmetItemSO.hpp"
#include "game/model/ShieldItemSO.hpp"
#include "game/model/WeaponItemSO.hpp"
#include "game/player/NetworkEquipment.hpp"
#include "game/player/Player.hpp"

#include <cmath>

namespace game {
namespace {

constexpr float MinFloatDifference = 0.05f;
// Cooldowns up to this count as having no speed, which also keeps zero out of the division in
// Stats::Of. A cooldown of 0.5 gives 2 attacks per second.
constexpr float SpeedlessCooldown = 0.01f;

std::string Colored(std::string_view color, std::string_view text) {
    return "<color=" + std::string(color) + ">" + std::string(text) + "</color>";
}

std::string Joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) {
        if (!text.empty()) text += "  ";
        text += part;
    }
    return text;
}

bool IsTwoHanded(const ItemSO* item) {
    const auto* weapon = dynamic_cast<const WeaponItemSO*>(item);
    return weapon && weapon->twoHanded;
}

}  // namespace

// Fields an item type lacks stay at 0, as do all of them for null or an unlisted type, so Diff can
// subtract without checking types.
ItemCompare::Stats ItemCompare::Stats::Of(const ItemSO* item) {
    Stats stats;
    if (const auto* weapon = dynamic_cast<const WeaponItemSO*>(item)) {
        stats.damage = weapon->damage;
        stats.crit = weapon->critChanceBonus;
        stats.hasSpeed = weapon->attackCooldown > SpeedlessCooldown;
        stats.attacksPerSecond = stats.hasSpeed ? 1.0f / weapon->attackCooldown : 0.0f;
    } else if (const auto* armor = dynamic_cast<const ArmorItemSO*>(item)) {
        stats.defense = armor->defense;
        stats.move = armor->speed;
        stats.thorns = armor->thorns;
    } else if (const auto* boots = dynamic_cast<const BootsItemSO*>(item)) {
        stats.defense = boots->defense;
        stats.move = boots->speed;
    } else if (const auto* shield = dynamic_cast<const ShieldItemSO*>(item)) {
        stats.defense = shield->defense;
    } else if (const auto* helmet = dynamic_cast<const HelmetItemSO*>(item)) {
        stats.defense = helmet->defense;
        stats.tech = helmet->techBonus;
    }
    return stats;
}

std::string ItemCompare::ForLocalPlayer(engine::World& world, const ItemSO* candidate) {
    const Player* local = Player::LocalPlayer(world);
    return Build(candidate, local ? local->GetObject().Get<NetworkEquipment>() : nullptr);
}

std::string ItemCompare::Build(const ItemSO* candidate, const NetworkEquipment* equipment) {
    const auto* item = dynamic_cast<const EquippableItemSO*>(candidate);
    // Empty text means there is nothing to compare: no candidate, one that can't be equipped, or
    // no equipment to read.
    if (!item || !equipment) return {};
    const auto worn = Worn(*equipment, item->equipmentType);
    // Matched by id, so another copy of the worn item also counts as equipped. This returns before
    // any hand notes are made.
    if (worn && worn->ItemID == item->ItemID) return Colored(Muted, "Equipped");
    const bool twoHandNote = IsTwoHanded(item) && equipment->CurrentShield();
    const bool shieldNote =
        item->equipmentType == EquipmentType::Shield && IsTwoHanded(equipment->CurrentWeapon().get());
    std::string notes;
    if (twoHandNote) notes += "\n" + Colored(Worse, "Two-handed: removes your shield");
    if (shieldNote) notes += "\n" + Colored(Worse, "Can't be used with your two-handed weapon");
    // Notes follow even a free slot: a two-handed weapon for an empty weapon slot still costs a
    // worn shield. Each begins with a newline and so gets its own line.
    if (!worn) return Colored(Better, "Free slot - pure upgrade") + notes;
    const std::vector<std::string> parts = Diff(*item, *worn);
    const std::string comparison = parts.empty() ? Colored(Muted, "same stats") : Joined(parts);
    return Colored(Muted, "vs. " + worn->DisplayName() + ":") + " " + comparison + notes;
}

std::string ItemCompare::EquippedMessage(const EquippableItemSO& item, const EquippableItemSO* old) {
    std::string message = "Equipped " + item.DisplayName();
    if (!old) return message;
    const std::vector<std::string> parts = Diff(item, *old);
    if (!parts.empty()) message += "  " + Joined(parts);
    return message;
}

std::shared_ptr<const EquippableItemSO> ItemCompare::Worn(const NetworkEquipment& equipment, EquipmentType type) {
    switch (type) {
        case EquipmentType::Weapon:
            return equipment.CurrentWeapon();
        case EquipmentType::Shield:
            return equipment.CurrentShield();
        case EquipmentType::Armor:
            return equipment.CurrentArmor();
        case EquipmentType::Boots:
            return equipment.CurrentBoots();
        case EquipmentType::Helmet:
            return equipment.CurrentHelmet();
    }
    return nullptr;
}

std::vector<std::string> ItemCompare::Diff(const EquippableItemSO& item, const EquippableItemSO& worn) {
    const Stats mine = Stats::Of(&item);
    const Stats theirs = Stats::Of(&worn);
    std::vector<std::string> parts;
    AddInt(parts, "DMG", mine.damage - theirs.damage);
    // Without this, a weapon with no speed would count as 0 and the other's whole rate would show
    // up as a difference.
    if (mine.hasSpeed && theirs.hasSpeed)
        AddFloat(parts, "SPEED", mine.attacksPerSecond - theirs.attacksPerSecond, "/s");
    AddPercent(parts, "CRIT", mine.crit - theirs.crit);
    AddInt(parts, "DEF", mine.defense - theirs.defense);
    AddInt(parts, "MOVE", mine.move - theirs.move);
    AddPercent(parts, "THORNS", mine.thorns - theirs.thorns);
    AddInt(parts, "TECH", mine.tech - theirs.tech);
    const auto* weapon = dynamic_cast<const WeaponItemSO*>(&item);
    const auto* wornWeapon = dynamic_cast<const WeaponItemSO*>(&worn);
    // Neither type is better, so the remark is muted; it names the candidate's type and appears
    // only between two weapons of different types.
    if (weapon && wornWeapon && weapon->weaponType != wornWeapon->weaponType)
        parts.push_back(Colored(Muted, weapon->weaponType == WeaponType::Range ? "ranged" : "melee"));
    return parts;
}

void ItemCompare::AddInt(std::vector<std::string>& parts, std::string_view label, int difference) {
    if (difference == 0) return;
    // to_string already writes the minus, so only a plus has to be added: 12 against 9 damage
    // gives DMG +3, and 9 against 12 gives DMG -3.
    const std::string sign = difference > 0 ? "+" : "";
    parts.push_back(
        Colored(difference > 0 ? Better : Worse, std::string(label) + " " + sign + std::to_string(difference)));
}

void ItemCompare::AddFloat(std::vector<std::string>& parts, std::string_view label, float difference,
                           std::string_view unit) {
    if (std::fabs(difference) < MinFloatDifference) return;
    const std::string sign = difference > 0.0f ? "+" : "";
    parts.push_back(
        Colored(difference > 0.0f ? Better : Worse,
                std::string(label) + " " + sign + engine::Format::OneDecimal(difference) + std::string(unit)));
}

void ItemCompare::AddPercent(std::vector<std::string>& parts, std::string_view label, float difference) {
    const float scaled = difference * 100.0f;
    // Rounded before the zero test, so changes that would print as 0% are left out: 0.004 scales
    // to 0.4 and is dropped, 0.05 becomes +5%.
    const int percent = static_cast<int>(engine::math::Round(scaled));
    if (percent == 0) return;
    const std::string sign = percent > 0 ? "+" : "";
    parts.push_back(
        Colored(percent > 0 ? Better : Worse, std::string(label) + " " + sign + std::to_string(percent) + "%"));
}

}  // namespace game
