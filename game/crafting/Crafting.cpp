/*
 * Looks up recipes, tests and takes materials in a bag, and puts monster materials on the ground.
 * The recipe table is searched by material id, and both the description and the local craft test
 * build on that search. Drops go from the kind of monster, through a random draw and doublings, to
 * one spawning routine. That routine fills in the item, spawns it on the network, adds it to the
 * match's loot and then starts its drop animation.
 */
#include "game/crafting/Crafting.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"

#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkServer.hpp"

#include "game/combat/Health.hpp"
#include "game/drop_loot/Item.hpp"
#include "game/drop_loot/LootTemplates.hpp"
#include "game/drop_loot/MatchLoot.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/match/GameManager.hpp"
#include "game/model/InventorySO.hpp"
#include "game/monsters/BatAI.hpp"
#include "game/monsters/CyclopsAI.hpp"
#include "game/monsters/Monster.hpp"
#include "game/monsters/SlimeAI.hpp"
#include "game/player/Player.hpp"

#include <algorithm>
#include <cctype>
#include <string>

namespace game {
namespace {

constexpr float MinDropDirectionLength = 0.00001f;
constexpr float SmallSlimeGelChance = 0.3f;
constexpr float BigSlimeGelChance = 0.6f;
constexpr float BatWingChance = 0.6f;
/// A skeleton's one draw: below the first two bones, below the second one.
constexpr float DoubleBoneChance = 0.2f;
constexpr float BoneChance = 0.7f;

/// Numbers every spawned item of this World; the stacking order is its value modulo 100.
struct DropCounter {
    int dropOrder = 0;
};

bool NameHasSkeleton(std::string name) {
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF. The name is a copy, so the object's own name stays as it is.
    std::ranges::transform(name, name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name.find("skeleton") != std::string::npos;
}

}  // namespace

// The first match wins, so a material can lead to only one recipe; -1 means that it has none.
int Crafting::RecipeIndexFor(int materialId) {
    for (std::size_t index = 0; index < Recipes.size(); ++index) {
        if (Recipes[index].material == materialId) return static_cast<int>(index);
    }
    return -1;
}

const Crafting::Recipe* Crafting::RecipeFor(int materialId) {
    const int index = RecipeIndexFor(materialId);
    return index < 0 ? nullptr : &Recipes[static_cast<std::size_t>(index)];
}

std::optional<MaterialRecipe> Crafting::MaterialRecipeOf(int materialId) {
    const Recipe* recipe = RecipeFor(materialId);
    if (!recipe) return std::nullopt;
    // The title and effect are copied into strings, so the result does not point into the table.
    return MaterialRecipe{recipe->amount, std::string(recipe->title), std::string(recipe->effect)};
}

bool Crafting::CanCraftLocal(engine::World& world, int materialId, const InventorySO* bag) {
    const Recipe* recipe = RecipeFor(materialId);
    const Player* local = Player::LocalPlayer(world);
    if (!recipe || !bag || !local) return false;
    const engine::Object& object = local->GetObject();
    const auto* record = object.Get<LobbyPlayer>();
    const auto* health = object.Get<Health>();
    const auto* stats = object.Get<PlayerStats>();
    if (!record || !health || !stats || !record->IsInMatch() || !health->IsAlive()) return false;
    // A buff already held blocks its recipe. Slime Potion has no buff and can be made for as long
    // as the gel lasts.
    if (recipe->buff != PlayerStats::CraftBuff::None && stats->HasCraftBuff(recipe->buff)) return false;
    return Count(bag, materialId) >= recipe->amount;
}

// Adds up separate stacks: slots with 2 and 1 of a material count as 3. A null bag counts as 0.
int Crafting::Count(const InventorySO* bag, int itemId) {
    if (!bag) return 0;
    int total = 0;
    for (int slot = 0; slot < bag->Size(); ++slot) {
        const InventoryItem item = bag->GetItemAt(slot);
        if (!item.IsEmpty() && item.itemID == itemId) total += item.quantity;
    }
    return total;
}

// Taking 4 from stacks of 3 and 2 empties the first and leaves 1 in the second. If the bag holds
// less than the amount, it takes what is there and does not report the shortfall, so test with
// Count first.
void Crafting::Remove(InventorySO& bag, int itemId, int amount) {
    for (int slot = 0; slot < bag.Size() && amount > 0; ++slot) {
        const InventoryItem item = bag.GetItemAt(slot);
        if (item.IsEmpty() || item.itemID != itemId) continue;
        const int taken = std::min(amount, item.quantity);
        bag.RemoveItem(slot, taken);
        amount -= taken;
    }
}

void Crafting::DropMaterials(const Monster& monster) {
    // Both flags become 0 or 1 to serve as shift counts, where a shift by 1 doubles the quantity.
    const int bloodMoon = monster.BloodMoon() ? 1 : 0;
    const int elite = monster.isElite.Get() ? 1 : 0;
    const engine::Object& object = monster.GetObject();
    engine::World& world = monster.GetWorld();
    const engine::Vec3 at = object.Position();
    const int matchId = monster.matchId.Get();
    // The cyclops drops without a draw and ignores the elite flag: 1 eye and 2 bones, or 2 and 4
    // under a blood moon.
    if (object.Get<CyclopsAI>()) {
        SpawnItem(world, CyclopsEye, 1 << bloodMoon, at, matchId);
        SpawnItem(world, Bone, 2 << bloodMoon, at, matchId);
        return;
    }
    int material = 0;
    int base = 0;
    if (const auto* slime = object.Get<SlimeAI>()) {
        material = SlimeGel;
        base = world.random.Value() < (slime->small.Get() ? SmallSlimeGelChance : BigSlimeGelChance) ? 1 : 0;
    } else if (object.Get<BatAI>()) {
        material = BatWing;
        base = world.random.Value() < BatWingChance ? 1 : 0;
    } else if (NameHasSkeleton(object.Name())) {
        material = Bone;
        const float roll = world.random.Value();
        // One draw decides both outcomes: 0.1 gives two bones, 0.5 gives one and 0.8 gives none.
        // That makes 20% for two, 50% for one and 30% for nothing.
        base = roll < DoubleBoneChance ? 2 : roll < BoneChance ? 1 : 0;
    }
    // Elite and blood moon multiply: a base of 2 becomes 4 with one of them and 8 with both. A
    // base of 0 covers failed draws and monsters without a material.
    if (base > 0) SpawnItem(world, material, base << elite << bloodMoon, at, matchId);
}

void Crafting::SpawnItem(engine::World& world, int itemId, int quantity, engine::Vec3 position, int matchId) {
    if (!GameManager::Instance(world) || quantity <= 0) return;
    engine::Object* object = world.Instantiate(LootTemplates::WorldItemName, position);
    if (!object) return;
    auto* item = object->Get<Item>();
    if (!item) {
        // The object already exists in the World at this point, so one without an Item component
        // has to be destroyed again.
        world.Destroy(*object);
        return;
    }
    int& dropOrder = world.Service<DropCounter>().dropOrder;
    item->SetWasDropped(true);
    // The order wraps: the drop numbered 99 gets 99 and the next one gets 0. The contents are set
    // before the spawn below, so the object is spawned with its item in place.
    item->SetItemOnServer(itemId, quantity, dropOrder % 100);
    ++dropOrder;
    net::NetworkContext::Of(world).Server().Spawn(*object);
    // Dropped in a match, it goes with the match's other loot at its reset.
    MatchLoot::Track(world, matchId, *object);
    const engine::Vec2 direction = world.random.InsideUnitCircle();
    // A vector of almost no length has no usable direction to normalize, so a zero direction is
    // sent instead.
    item->RpcPlayDropAnimation(direction.Length() > MinDropDirectionLength ? direction.Normalized() : engine::Vec2{});
}

}  // namespace game
