// Crafting on the server and its answer on the owner's client.
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"

#include "game/audio/GameAudio.hpp"
#include "game/combat/Health.hpp"
#include "game/crafting/Crafting.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/model/InventorySO.hpp"
#include "game/player/PlayerInventory.hpp"
#include "game/player/PlayerStats.hpp"
#include "game/ui/UIMessage.hpp"

#include <string>

namespace game {

// Turns a material id into a recipe, pays for it on the server and tells the owner how it went.
// CmdCraftMaterial ends early when the call was forwarded; where it goes on, it looks up the
// recipe and hands its index to CraftRecipe, and an id without a recipe gets no answer.
// CraftRecipe makes its checks before it touches the bag, then TargetCraftResult carries one text
// back, which the client shows and sounds.
void PlayerStats::CmdCraftMaterial(int materialId) {
    if (ForwardCommand<&PlayerStats::CmdCraftMaterial>(materialId)) return;
    const int index = Crafting::RecipeIndexFor(materialId);
    if (index >= 0) CraftRecipe(index);
}

void PlayerStats::CraftRecipe(int recipeIndex) {
    if (!ServerGuard("PlayerStats.CraftRecipe")) return;
    if (recipeIndex < 0 || recipeIndex >= static_cast<int>(Crafting::Recipes.size())) return;
    // The range check above must come first: cast to size_t, a negative index would become a huge
    // one.
    const Crafting::Recipe& recipe = Crafting::Recipes[static_cast<std::size_t>(recipeIndex)];
    const auto* record = GetObject().Get<LobbyPlayer>();
    const auto* health = GetObject().Get<Health>();
    auto* inventory = GetObject().Get<PlayerInventory>();
    if (!record || !health || !inventory) return;
    net::NetworkConnection* owner = ConnectionToClient();
    if (!record->IsInMatch() || !health->IsAlive()) {
        TargetCraftResult(owner, "Crafting only works in a match");
        return;
    }
    InventorySO& bag = inventory->InventoryData();
    if (Crafting::Count(&bag, recipe.material) < recipe.amount) {
        TargetCraftResult(owner, "Not enough materials");
        return;
    }
    // A buff recipe yields no item; it sets bits in craftBuffs and keeps those already there, so 1
    // held and 2 gained give 3. A buff already active is refused before payment.
    if (recipe.buff != CraftBuff::None) {
        if (HasCraftBuff(recipe.buff)) {
            TargetCraftResult(owner, "Already active");
            return;
        }
        Crafting::Remove(bag, recipe.material, recipe.amount);
        craftBuffs = static_cast<std::uint8_t>(craftBuffs.Get() | static_cast<std::uint8_t>(recipe.buff));
        if (recipe.buff == CraftBuff::BoneWard) boneWardReadyAt = 0.0;
    } else {
        Crafting::Remove(bag, recipe.material, recipe.amount);
        // Room is asked for only once the material is out of the bag.
        if (bag.CanAddItem(recipe.resultItem, 1)) {
            bag.AddItem(recipe.resultItem, 1);
        } else {
            // With no room the result is put into the world at the player's position, tagged with
            // the player's current match, so the material paid is not lost.
            Crafting::SpawnItem(GetWorld(), recipe.resultItem, 1, GetObject().Position(), record->currentMatchId.Get());
        }
    }
    // One sync after both the removal and the gain, so the owner gets the finished bag.
    inventory->SyncToOwner();
    TargetCraftResult(owner, std::string(recipe.title) + " crafted!");
}

void PlayerStats::TargetCraftResult(net::NetworkConnection* target, std::string message) {
    if (ForwardTarget<&PlayerStats::TargetCraftResult>(target, message)) return;
    OnCraftResult.Invoke(message);
    // The last character carries the outcome: "... crafted!" counts as success, "Not enough
    // materials" as an error. A refusal text must therefore not end in an exclamation mark. The
    // empty check guards back().
    const bool isSuccess = !message.empty() && message.back() == '!';
    engine::World& world = GetWorld();
    if (UIMessage* toast = UIMessage::Instance(world)) {
        toast->ShowMessage(message, isSuccess ? UIMessage::MessageType::Success : UIMessage::MessageType::Error);
    }
    GameAudio::Play(world, isSuccess ? "craft_done" : "ui_open", 0.6f, 0.05f);
}

}  // namespace game
