/*
 * Picks the strongest healing item in the local player's bag and requests its use. TryDrink checks
 * the cooldown, lets Find choose the slot, then sends the command or, if asked, a spaced-out
 * "none" message. Both timers sit in one State per World and run on unscaled time.
 */
#include "game/input/QuickPotion.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"

#include "game/combat/Health.hpp"
#include "game/data/ItemDatabase.hpp"
#include "game/model/EdibleItemSO.hpp"
#include "game/player/Player.hpp"
#include "game/player/PlayerInventory.hpp"
#include "game/ui/KitAssets.hpp"
#include "game/ui/UIMessage.hpp"

namespace game {

QuickPotion::State& QuickPotion::StateOf(engine::World& world) { return world.Service<State>(); }

bool QuickPotion::CoolingDown(engine::World& world) {
    return world.GetTime().unscaledTime < StateOf(world).cooldownUntil;
}

bool QuickPotion::IsLow(const Health* health) {
    if (!health || !health->IsAlive()) return false;
    const float max = health->maxHealth.Get();
    // The check on max comes first to avoid dividing by zero.
    return max > 0.0f && health->CurrentHealth() / max < LowHpThreshold;
}

bool QuickPotion::Find(engine::World& world, const engine::Object* player, Potion& found) {
    found = Potion{};
    const auto* inventory = player ? player->Get<PlayerInventory>() : nullptr;
    const ItemDatabase* database = ItemDatabase::Instance(world);
    if (!inventory || !database) return false;
    const InventorySO& bag = inventory->InventoryData();
    int bestHeal = 0;
    for (int index = 0; index < bag.Size(); ++index) {
        const InventoryItem slot = bag.GetItemAt(index);
        if (slot.IsEmpty()) continue;
        const auto edible = std::dynamic_pointer_cast<const EdibleItemSO>(database->GetItemSilent(slot.itemID));
        if (!edible || edible->HealAmount() <= 0) continue;
        // Counts every healing item, not just the chosen kind: 3 that heal 20 and 2 that heal 50
        // give a count of 5 and the slot of the 50.
        found.count += slot.quantity;
        // On equal healing the earlier slot stays chosen.
        if (edible->HealAmount() <= bestHeal) continue;
        bestHeal = edible->HealAmount();
        found.itemId = slot.itemID;
        found.slot = index;
        found.icon = KitAssets::Sprite(world, edible->SlotSprite);
    }
    return found.slot >= 0;
}

bool QuickPotion::TryDrink(engine::World& world, bool showWhenNone) {
    Player* local = Player::LocalPlayer(world);
    if (!local || CoolingDown(world)) return false;
    State& state = StateOf(world);
    const double now = world.GetTime().unscaledTime;
    Potion potion;
    if (Find(world, &local->GetObject(), potion)) {
        // The cooldown starts with the request, without waiting for a result, so quick repeat
        // presses send nothing more.
        state.cooldownUntil = now + CooldownSeconds;
        // Find succeeds only when the player has a PlayerInventory, so Get needs no null check
        // here.
        local->GetObject().Get<PlayerInventory>()->CmdUseItem(potion.itemId, potion.slot);
        return true;
    }
    if (showWhenNone && now - state.lastNoPotionMsg > NoPotionMessageGap) {
        state.lastNoPotionMsg = now;
        if (UIMessage* toast = UIMessage::Instance(world)) toast->ShowMessage(NoPotionText, UIMessage::MessageType::Error);
    }
    return false;
}

}  // namespace game
