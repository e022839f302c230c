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

/// The shop controller that merchants and the HUD talk to: it opens the shop for the local player
/// when he stands near enough, and closes it when he walks away.
class UIMerchant final : public engine::Component {
public:
    float interactionDistance = 4.0f;

    void Awake() override;
    void Update() override;

    /// The last controller that woke, or none.
    [[nodiscard]] static UIMerchant* Instance(const engine::World& world);

    void BindPlayer(Player* localPlayer);
    /// Nothing without a bound player or farther than interactionDistance from this controller.
    void Open(std::shared_ptr<const MerchantInventorySO> merchant);
    void Close();
    [[nodiscard]] bool IsOpen() const { return isOpen; }
    /// Asks the server for one of the item.
    void Buy(const ItemSO* item);
    [[nodiscard]] const std::shared_ptr<const MerchantInventorySO>& CurrentMerchant() const { return currentMerchant; }

private:
    [[nodiscard]] float DistanceToPlayer() const;

    engine::Handle<Player> player;
    std::shared_ptr<const MerchantInventorySO> currentMerchant;
    bool isOpen = false;
};

}  // namespace game
