#pragma once

#include "engine/math/Vector.hpp"
#include "engine/physics/LayerMask.hpp"

#include "net/core/NetworkBehaviour.hpp"

#include "game/ui/UIMessage.hpp"

#include <string>
#include <vector>

namespace engine {
class World;
}

namespace net {
class NetworkConnection;
}

namespace game {

/// Marks a player character. The lobby spawn keeps candidates away from every active one.
class ItemSO;

class Player final : public net::NetworkBehaviour {
public:
    static constexpr float ChestReach = 2.0f;
    /// How near a merchant a buyer must stand.
    static constexpr float MerchantReach = 4.0f;
    static constexpr const char* PurchaseFailedText = "Purchase failed!";
    static constexpr const char* NotEnoughGoldText = "Not enough gold!";
    static constexpr const char* BoughtText = "Bought! Use it in your next match – match items are lost afterwards.";
    static constexpr const char* InventoryFullText = "Inventory is full!";
    static constexpr const char* AlreadyOwnedText = "You already own this!";

    Player();

    /// The active players of the World, in creation order.
    [[nodiscard]] static std::vector<Player*> ActivePlayers(const engine::World& world);
    /// The player of the object this client owns, or none.
    [[nodiscard]] static Player* LocalPlayer(engine::World& world);

    /// Owning client: the world interaction at a point (a click with radius 0, a tap with 0.5);
    /// true when a request was sent.
    bool InteractAt(engine::Vec2 point, float touchRadius);

    // Owner to server, server to owner
    void CmdBuyItem(int itemID);
    void TargetBuyResult(net::NetworkConnection* target, std::string message, UIMessage::MessageType type);

    /// The physics layers of chest colliders.
    engine::LayerMask chestLayer;

    void Awake() override;

private:
    /// Whether the buyer is in the lobby and near an enabled merchant; logs why not.
    [[nodiscard]] bool IsAtMerchant(int itemID) const;
    void BuyGear(const ItemSO& item);
    void Answer(const std::string& message, UIMessage::MessageType type);
};

}  // namespace game
