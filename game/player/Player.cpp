#include "game/player/Player.hpp"

#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/PhysicsWorld.hpp"

#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkIdentity.hpp"

#include "game/cosmetics/Cosmetics.hpp"
#include "game/data/ItemDatabase.hpp"
#include "game/drop_loot/NetworkChest.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/model/CosmeticItemSO.hpp"
#include "game/npcs/Merchant.hpp"
#include "game/player/PlayerAccount.hpp"
#include "game/player/PlayerInventory.hpp"

namespace game {
namespace {

constexpr const char* Tag = "shop";

engine::Vec2 Flat(engine::Vec3 point) { return {point.x, point.y}; }

}  // namespace

Player::Player() {
    RegisterCommand<&Player::CmdBuyItem>("CmdBuyItem");
    RegisterTarget<&Player::TargetBuyResult>("TargetBuyResult");
}

void Player::Awake() { chestLayer = engine::PhysicsWorld::Of(GetWorld()).MaskOf({"Chests"}); }

std::vector<Player*> Player::ActivePlayers(const engine::World& world) {
    std::vector<Player*> players = world.FindAll<Player>();
    std::erase_if(players, [](const Player* player) { return !player->IsActiveAndEnabled(); });
    return players;
}

Player* Player::LocalPlayer(engine::World& world) {
    net::NetworkContext& network = net::NetworkContext::Of(world);
    if (!network.IsClientActive()) return nullptr;
    net::NetworkIdentity* local = network.Client().LocalPlayer();
    return local ? local->GetObject().Get<Player>() : nullptr;
}

bool Player::InteractAt(engine::Vec2 point, float touchRadius) {
    engine::PhysicsWorld& physics = engine::PhysicsWorld::Of(GetWorld());
    const std::vector<engine::Collider*> touched = touchRadius > 0.0f
                                                       ? physics.OverlapCircle(point, touchRadius, chestLayer)
                                                       : physics.OverlapPointAll(point, chestLayer);
    const engine::Vec2 at = Flat(GetObject().Position());
    for (engine::Collider* collider : touched) {
        NetworkChest* chest = collider->GetObject().GetInParent<NetworkChest>();
        if (!chest || engine::Vec2::Distance(Flat(chest->GetObject().Position()), at) > ChestReach) continue;
        chest->CmdTryOpenChest(NetId());
        return true;
    }
    return false;
}

void Player::CmdBuyItem(int itemID) {
    if (ForwardCommand<&Player::CmdBuyItem>(itemID)) return;
    const ItemDatabase* database = ItemDatabase::Instance(GetWorld());
    const ItemPtr item = database ? database->GetItemSilent(itemID) : nullptr;
    if (!item) return Answer(PurchaseFailedText, UIMessage::MessageType::Error);
    const auto cosmetic = std::dynamic_pointer_cast<const CosmeticItemSO>(item);
    if (!cosmetic && !Merchant::AnySells(GetWorld(), itemID)) {
        engine::log::Warn(Tag, "[Shop] CmdBuyItem abgelehnt: Item {0} wird nicht verkauft.", itemID);
        return Answer(PurchaseFailedText, UIMessage::MessageType::Error);
    }
    if (!cosmetic && !IsAtMerchant(itemID)) return Answer(PurchaseFailedText, UIMessage::MessageType::Error);
    const auto* account = GetObject().Get<PlayerAccount>();
    if (!account || account->gold.Get() < item->Price) return Answer(NotEnoughGoldText, UIMessage::MessageType::Error);
    if (!cosmetic) return BuyGear(*item);
    auto* lobbyPlayer = GetObject().Get<LobbyPlayer>();
    if (!lobbyPlayer) return Answer(PurchaseFailedText, UIMessage::MessageType::Error);
    if (Cosmetics::OwnsItem(lobbyPlayer, itemID)) return Answer(AlreadyOwnedText, UIMessage::MessageType::Error);
    lobbyPlayer->UnlockCosmeticServer(cosmetic);
}

// The shop stands in the tavern: a buyer in a match or away from every merchant buys nothing.
bool Player::IsAtMerchant(int itemID) const {
    const auto* lobbyPlayer = GetObject().Get<LobbyPlayer>();
    if (lobbyPlayer && lobbyPlayer->IsInMatch()) {
        engine::log::Warn(Tag, "[Shop] CmdBuyItem abgelehnt: Item {0}, Spieler ist im Match.", itemID);
        return false;
    }
    const engine::Vec2 at = Flat(GetObject().Position());
    for (const Merchant* merchant : Merchant::All(GetWorld())) {
        if (engine::Vec2::Distance(Flat(merchant->GetObject().Position()), at) <= MerchantReach) return true;
    }
    engine::log::Warn(Tag, "[Shop] CmdBuyItem abgelehnt: Item {0}, kein Händler in Reichweite.", itemID);
    return false;
}

void Player::BuyGear(const ItemSO& item) {
    auto* bag = GetObject().Get<PlayerInventory>();
    if (!bag || !bag->InventoryData().CanAddItem(item.ItemID, 1))
        return Answer(InventoryFullText, UIMessage::MessageType::Error);
    if (item.Price >= 1) GetObject().Get<PlayerAccount>()->ChangeGold(-item.Price);
    bag->InventoryData().AddItem(item.ItemID, 1);
    bag->SyncToOwner();
    Answer(BoughtText, UIMessage::MessageType::Success);
}

void Player::Answer(const std::string& message, UIMessage::MessageType type) {
    TargetBuyResult(nullptr, message, type);
}

void Player::TargetBuyResult(net::NetworkConnection* target, std::string message, UIMessage::MessageType type) {
    if (ForwardTarget<&Player::TargetBuyResult>(target, message, type)) return;
    engine::log::Info(Tag, "TargetBuyResult: {0}", message);
    if (UIMessage* toast = UIMessage::Instance(GetWorld())) {
        toast->ShowMessage(message, type);
    } else {
        engine::log::Error(Tag, "UIMessage.Instance ist NULL!");
    }
}

}  // namespace game
