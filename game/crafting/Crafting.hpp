#pragma once

#include "engine/math/Vector.hpp"

#include "game/model/MaterialItemSO.hpp"
#include "game/player/PlayerStats.hpp"

#include <array>
#include <optional>
#include <string_view>

namespace engine {
class World;
}

namespace game {

class InventorySO;
class Monster;

/// Turns monster materials into buffs for the rest of a match or into a potion: the recipe table,
/// counting and taking materials out of a bag, the monsters' material drops and dropping an item
/// on the ground. The server does the crafting (PlayerStats.CraftRecipe); clients only test.
class Crafting {
public:
    static constexpr int Bone = 12001;
    static constexpr int BatWing = 12002;
    static constexpr int SlimeGel = 12003;
    static constexpr int CyclopsEye = 12004;
    static constexpr int HealthPotion = 5002;

    struct Recipe {
        std::string_view title;
        std::string_view shortTitle;
        std::string_view effect;
        int material = 0;
        int amount = 0;
        PlayerStats::CraftBuff buff = PlayerStats::CraftBuff::None;
        int resultItem = 0;
    };

    static constexpr std::array<Recipe, 4> Recipes{{
        {"Bone Shield", "Shield", "A bone circles you and blocks one hit every 12s. Lasts this match.", Bone, 4,
         PlayerStats::CraftBuff::BoneWard, 0},
        {"Bat Cloak", "Cloak", "Dodge recharges 30% faster. Lasts this match.", BatWing, 3,
         PlayerStats::CraftBuff::BatCloak, 0},
        {"Slime Potion", "Potion", "Brew a Health Potion from slime gel.", SlimeGel, 3, PlayerStats::CraftBuff::None,
         HealthPotion},
        {"Cyclops Sight", "Sight", "All chests appear on your minimap. Lasts this match.", CyclopsEye, 1,
         PlayerStats::CraftBuff::ChestSight, 0},
    }};

    [[nodiscard]] static int RecipeIndexFor(int materialId);
    [[nodiscard]] static const Recipe* RecipeFor(int materialId);
    /// What a material's description tells of its recipe.
    [[nodiscard]] static std::optional<MaterialRecipe> MaterialRecipeOf(int materialId);
    /// The local player could craft with this material now.
    [[nodiscard]] static bool CanCraftLocal(engine::World& world, int materialId, const InventorySO* bag);
    [[nodiscard]] static int Count(const InventorySO* bag, int itemId);
    /// Takes the amount out of the lowest slots first.
    static void Remove(InventorySO& bag, int itemId, int amount);
    /// The materials a dying monster leaves (server).
    static void DropMaterials(const Monster& monster);
    /// A world item of the quantity at the position (server); in a match it joins the match's loot.
    static void SpawnItem(engine::World& world, int itemId, int quantity, engine::Vec3 position, int matchId);
};

}  // namespace game
