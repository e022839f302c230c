/*
 * Watches the local player's bag and announces recipes that have just become craftable. Update
 * lets only the local player's object through and limits the rate; Check then compares each recipe
 * with its result from the previous check. A toast and a sound follow only a change from not
 * craftable to craftable.
 */
#include "game/crafting/CraftNotifier.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"

#include "net/core/NetworkIdentity.hpp"

#include "game/audio/GameAudio.hpp"
#include "game/data/ItemDatabase.hpp"
#include "game/player/PlayerInventory.hpp"
#include "game/ui/UIMessage.hpp"

#include <fmt/format.h>

namespace game {

std::string CraftNotifier::HintText(const engine::World& world, const Crafting::Recipe& recipe) {
    // Stands in when the database or the item is not found, giving for instance "3x material:
    // click them in your bag (I) to craft Bat Cloak!".
    std::string material = "material";
    if (const ItemDatabase* database = ItemDatabase::Instance(world)) {
        if (const ItemPtr item = database->GetItemSilent(recipe.material)) material = item->DisplayName();
    }
    return fmt::format("{0}x {1}: click them in your bag (I) to craft {2}!", recipe.amount, material, recipe.title);
}

void CraftNotifier::Awake() {
    identity = GetObject().Get<net::NetworkIdentity>();
    inventory = GetObject().Get<PlayerInventory>();
}

void CraftNotifier::Update() {
    const net::NetworkIdentity* self = identity.Get();
    if (!self || !self->IsLocalPlayer() || !inventory.Get()) return;
    const double now = GetWorld().GetTime().time;
    if (now < nextCheck) return;
    // Counted from the current frame, so a late check does not cause several in a row to catch up.
    nextCheck = now + CheckSeconds;
    Check();
}

void CraftNotifier::Check() {
    engine::World& world = GetWorld();
    const InventorySO* bag = &inventory->InventoryData();
    for (std::size_t index = 0; index < Crafting::Recipes.size(); ++index) {
        const Crafting::Recipe& recipe = Crafting::Recipes[index];
        const bool canCraft = Crafting::CanCraftLocal(world, recipe.material, bag);
        if (canCraft && !couldCraft[index]) {
            if (UIMessage* toast = UIMessage::Instance(world)) {
                toast->ShowMessage(HintText(world, recipe), UIMessage::MessageType::Info);
                GameAudio::Play(world, "skill_up", HintVolume, 0.0f);
            }
        }
        // Stored with or without a toast. A false result arms the hint again, and since
        // CanCraftLocal also fails on death or while the buff is held, a recipe can be announced
        // again with an unchanged bag.
        couldCraft[index] = canCraft;
    }
}

}  // namespace game
