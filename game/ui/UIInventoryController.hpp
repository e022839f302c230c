#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Event.hpp"
#include "engine/core/Handle.hpp"

#include "game/model/EquippableItemSO.hpp"
#include "game/model/InventoryItem.hpp"
#include "game/model/ItemSO.hpp"

#include <memory>
#include <string>

namespace game {

class InventorySO;
class NetworkEquipment;
class Player;
class PlayerInventory;
class UIEquipmentController;
class UIEquipmentSlot;
class UIInventoryPage;
class UIInventorySlot;

/// Binds the local player's bag copy, the bag window and the equipment window, and turns their
/// gestures into server commands. It never changes the bag itself: the screen redraws when the
/// server's bag list arrives.
class UIInventoryController final : public engine::Component {
public:
    static constexpr std::string_view MissingBagError = "inventoryData is NULL in PrepareUI!";
    static constexpr std::string_view BagFullLog = "Inventory voll!";
    static constexpr std::string_view WrongTypeLog = "Falscher Slot-Typ → Drop ignoriert";
    static constexpr float EquipVolume = 0.5f;
    static constexpr float EquipPitchVariance = 0.03f;

    /// Raised with the bag's change event.
    engine::Event<const InventoryState&> OnInventoryChanged;

    /// Starts binding; it completes over the next frames once the player's bag is ready.
    void Initialize(Player& player, InventorySO* inventory, UIInventoryPage& ui);
    [[nodiscard]] bool IsInitialized() const { return isInitialized; }
    [[nodiscard]] UIEquipmentController* EquipmentUI() const { return equipmentUI.Get(); }
    /// Every slot of the bag copy, empty ones included.
    [[nodiscard]] InventoryState FullState() const;

    /// The panel text of an item.
    [[nodiscard]] static std::string BuildDescription(const ItemSO& item);

    void Update() override;
    void OnDestroy() override { Unsubscribe(); }

private:
    [[nodiscard]] bool ReadyToPrepare() const;
    void PrepareUI();
    void Unsubscribe();
    [[nodiscard]] PlayerInventory* Inventory() const;
    [[nodiscard]] ItemPtr DefinitionAt(int index) const;
    [[nodiscard]] bool BagHasFreeSlot() const;

    void HandleDescriptionRequest(int index);
    void HandleItemActionRequest(int index);
    void TryEquipItem(const EquippableItemSO& item);
    void HandleDragging(int index);
    void HandleSwapItems(int from, int to);
    void HandleDroppedOutside(int index);
    void HandleItemDroppedOnEquipment(UIEquipmentSlot& equipment, UIInventorySlot& bagSlot);
    void HandleEquipmentDroppedOnInventory(UIInventorySlot& bagSlot, UIEquipmentSlot& equipment);
    void HandleEquipmentSelected(const std::shared_ptr<const EquippableItemSO>& item);
    void HandleUnequipRequest(const std::shared_ptr<const EquippableItemSO>& item);
    void ResetSelections();

    engine::Handle<Player> player;
    InventorySO* inventoryData = nullptr;
    engine::Handle<UIInventoryPage> inventoryUI;
    engine::Handle<UIEquipmentController> equipmentUI;
    engine::Handle<NetworkEquipment> equipmentNetwork;
    bool waiting = false;
    bool isInitialized = false;
};

}  // namespace game
