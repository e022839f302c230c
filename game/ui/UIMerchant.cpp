/*
 * Runs the shop between a merchant's stock and the bound player. BindPlayer has to come before
 * Open, which refuses without a player in reach; Update closes the shop once the player walks out
 * of that same reach. The gold shown follows the account's change event.
 */
#include "game/ui/UIMerchant.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"

#include "game/drop_loot/LootKit.hpp"
#include "game/player/Player.hpp"
#include "game/player/PlayerAccount.hpp"
#include "game/ui/SceneInstance.hpp"
#include "game/ui/UIShopWindow.hpp"

namespace game {

void UIMerchant::Awake() {
    SceneInstance<UIMerchant>::Set(*this);
    // Headless worlds get no window; the isOpen flag then stands in for it.
    if (!LootKit::Headless(GetWorld())) shop = UIShopWindow::Create(*this);
}

void UIMerchant::OnDestroy() { StopFollowingGold(); }

void UIMerchant::Update() {
    // The player is tested first because DistanceToPlayer dereferences it unchecked.
    if (IsOpen() && player && DistanceToPlayer() > interactionDistance) Close();
}

UIMerchant* UIMerchant::Instance(const engine::World& world) { return SceneInstance<UIMerchant>::Get(world); }

void UIMerchant::BindPlayer(Player* localPlayer) {
    // Released before the new player is stored, so a null player simply unbinds.
    StopFollowingGold();
    player = localPlayer;
    if (PlayerAccount* account = Account()) {
        account->onGoldChanged.Subscribe(this, [this] { RefreshGoldText(); });
        followedAccount = account;
    }
}

void UIMerchant::StopFollowingGold() {
    // Uses the remembered account, since Account would look at whichever player is bound now.
    if (PlayerAccount* account = followedAccount.Get()) account->onGoldChanged.Unsubscribe(this);
    followedAccount = {};
}

PlayerAccount* UIMerchant::Account() const {
    Player* local = player.Get();
    return local ? local->GetObject().Get<PlayerAccount>() : nullptr;
}

void UIMerchant::Open(std::shared_ptr<const MerchantInventorySO> merchant) {
    if (!player || DistanceToPlayer() > interactionDistance) return;
    // Sharing ownership keeps the stock alive until Close. A null merchant opens an empty shop.
    currentMerchant = std::move(merchant);
    isOpen = true;
    if (UIShopWindow* window = shop.Get()) {
        const PlayerAccount* account = Account();
        window->Show(currentMerchant ? currentMerchant->Items : std::vector<ItemPtr>{}, account ? account->gold.Get() : 0);
    }
}

void UIMerchant::Close() {
    isOpen = false;
    currentMerchant.reset();
    if (UIShopWindow* window = shop.Get()) window->Hide();
}

UIShopWindow* UIMerchant::Shop() const { return shop.Get(); }

bool UIMerchant::IsOpen() const {
    const UIShopWindow* window = shop.Get();
    // The window's own state wins wherever there is one.
    return window ? window->IsOpen() : isOpen;
}

void UIMerchant::Buy(const ItemSO* item) {
    // Hands over only the item's ID; the gold text changes later through onGoldChanged.
    if (Player* buyer = player.Get(); buyer && item) buyer->CmdBuyItem(item->ItemID);
}

void UIMerchant::RefreshGoldText() {
    const PlayerAccount* account = Account();
    UIShopWindow* window = shop.Get();
    if (account && window) window->SetGold(account->gold.Get());
}

float UIMerchant::DistanceToPlayer() const {
    const engine::Vec3 at = GetObject().Position();
    const engine::Vec3 playerAt = player->GetObject().Position();
    // Depth is ignored: 3 apart in x and 4 in y is a distance of 5 whatever z is.
    return engine::Vec2::Distance({at.x, at.y}, {playerAt.x, playerAt.y});
}

}  // namespace game
