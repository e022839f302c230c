#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"

#include "game/model/MerchantInventorySO.hpp"
#include "game/player/Player.hpp"

#include <memory>

namespace engine {
class World;
}

namespace game {

class PlayerAccount;
class UIShopWindow;

/// The shop controller that merchants and the HUD talk to: it opens the shop window for the local
/// player when he stands near enough, follows his gold while open, and closes the window when he
/// walks away. It stands at the merchant, so its distance rule and the server's agree.
class UIMerchant final : public engine::Component {
public:
    float interactionDistance = 4.0f;

    void Awake() override;
    void OnDestroy() override;
    void Update() override;

    /// The last controller that woke, or none.
    [[nodiscard]] static UIMerchant* Instance(const engine::World& world);

    /// Keeps the local player and follows his gold.
    void BindPlayer(Player* localPlayer);
    /// Nothing without a bound player or farther than interactionDistance from this controller.
    void Open(std::shared_ptr<const MerchantInventorySO> merchant);
    void Close();
    [[nodiscard]] bool IsOpen() const;
    /// Asks the server for one of the item.
    void Buy(const ItemSO* item);
    /// Hands the account's gold to the window.
    void RefreshGoldText();
    [[nodiscard]] const std::shared_ptr<const MerchantInventorySO>& CurrentMerchant() const { return currentMerchant; }
    [[nodiscard]] UIShopWindow* Shop() const;

private:
    [[nodiscard]] float DistanceToPlayer() const;
    [[nodiscard]] PlayerAccount* Account() const;
    void StopFollowingGold();

    engine::Handle<Player> player;
    engine::Handle<PlayerAccount> followedAccount;
    engine::Handle<UIShopWindow> shop;
    std::shared_ptr<const MerchantInventorySO> currentMerchant;
    bool isOpen = false;
};

}  // namespace game
