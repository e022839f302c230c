#pragma once

#include <cstdint>

// Item enumerations. Stored and sent as their numbers, so the values never change.
namespace game {

enum class ItemRarity : std::int32_t { Common = 0, Uncommon = 1, Rare = 2, Epic = 3, Legendary = 4 };

enum class EquipmentType : std::int32_t { Weapon = 0, Shield = 1, Armor = 2, Boots = 3, Helmet = 4 };

enum class WeaponType : std::int32_t { Melee = 0, Range = 1 };

enum class WeaponEffect : std::int32_t { None = 0, Poison = 1, Frost = 2, Burn = 3, Lifesteal = 4, Heavy = 5 };

enum class FirePointType : std::int32_t { Bow = 0, Staff = 1 };

/// The way a character looks; picks the worn sprite of an equippable item.
enum class FacingDirection : std::int32_t { Up = 0, Down = 1, Left = 2, Right = 3 };

}  // namespace game
