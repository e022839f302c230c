#include "game/ui/UIMerchant.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"

#include "game/player/Player.hpp"
#include "game/ui/SceneInstance.hpp"

namespace game {

void UIMerchant::Awake() { SceneInstance<UIMerchant>::Set(*this); }

void UIMerchant::Update() {
    if (isOpen && player && DistanceToPlayer() > interactionDistance) Close();
}

UIMerchant* UIMerchant::Instance(const engine::World& world) { return SceneInstance<UIMerchant>::Get(world); }

void UIMerchant::BindPlayer(Player* localPlayer) { player = localPlayer; }

void UIMerchant::Open(std::shared_ptr<const MerchantInventorySO> merchant) {
    if (!player || DistanceToPlayer() > interactionDistance) return;
    currentMerchant = std::move(merchant);
    isOpen = true;
}

void UIMerchant::Close() {
    isOpen = false;
    currentMerchant.reset();
}

void UIMerchant::Buy(const ItemSO* item) {
    if (Player* buyer = player.Get(); buyer && item) buyer->CmdBuyItem(item->ItemID);
}

float UIMerchant::DistanceToPlayer() const {
    const engine::Vec3 at = GetObject().Position();
    const engine::Vec3 playerAt = player->GetObject().Position();
    return engine::Vec2::Distance({at.x, at.y}, {playerAt.x, playerAt.y});
}

}  // namespace game
