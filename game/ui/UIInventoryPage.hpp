/*
 * Declares the bag window as a view that knows its slots by index and holds no item data of its
 * own. The public events carry requests out, and the update, show and create methods take the
 * answers back in. The selected and the dragged index both use -1 for none. Other objects are held
 * through handles, which the code tests before use.
 */
#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Event.hpp"
#include "engine/core/Handle.hpp"
#include "engine/render/Sprite.hpp"

#include "game/model/InventoryItem.hpp"
#include "game/model/ItemSO.hpp"
#include "game/ui/UIInventoryDescription.hpp"

#include <functional>
#include <string_view>
#include <vector>

namespace engine {
class Object;
}

namespace game {

class MouseFollower;
class UIEquipmentSlot;
class UIInventoryController;
class UIInventorySlot;

/// The bag window: one slot widget per bag slot, the selection, dragging and the description
/// panel. It raises events for the controller and draws what the controller passes on.
class UIInventoryPage final : public engine::Component {
public:
    /// The slot widget template, copied for each bag slot.
    std::function<UIInventorySlot&(engine::Object& parent)> itemPrefab;
    // Parent of the slots that InitializeInventoryUI creates; without it no slots are built.
    engine::Handle<engine::Object> BPPanel;
    engine::Handle<UIInventoryDescription> itemDescription;
    engine::Handle<MouseFollower> mouseFollower;

    // Like the next three events, sends a slot index that was found in the list, so it is not -1.
    engine::Event<int> OnDescriptionRequested;
    engine::Event<int> OnItemActionRequested;
    engine::Event<int> OnStartDragging;
    engine::Event<int> OnItemDroppedOutside;
    engine::Event<UIInventorySlot&, UIEquipmentSlot&> OnEquipmentDroppedOnInventory;
    // Source index first, target index second.
    engine::Event<int, int> OnSwapItems;

    void InitializeInventoryUI(int inventorysize);
    void Initialize(UIInventoryController& controller);
    void UpdateInventory(const InventoryState& state);
    // Indexes outside the slot list are ignored.
    void UpdateData(int itemIndex, ItemPtr item, int quantity);
    void Show();
    void Hide();
    void ResetSelection();
    void CloseDescription();
    void UpdateDescription(int itemIndex, const engine::SpritePtr& itemImage, std::string_view name,
                           std::string_view description);
    void SetDescriptionAction(std::string_view label, UIInventoryDescription::Action onClick,
                              UIInventoryDescription::Action onDestroy);
    void CreateDraggedItem(ItemPtr itemSO, int quantity);
    void ResetDraggedItem();
    [[nodiscard]] int GetIndexOf(const UIInventorySlot& slot) const;

    [[nodiscard]] int CurrentlyDraggedItemIndex() const { return currentlyDraggedItemIndex; }
    [[nodiscard]] int SelectedIndex() const { return selectedIndex; }
    [[nodiscard]] bool DescriptionOpen() const;
    // Null when the index is out of range.
    [[nodiscard]] UIInventorySlot* SlotAt(int index) const;
    [[nodiscard]] int SlotCount() const { return static_cast<int>(listofUIItems.size()); }

    void Awake() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void HandleItemSelection(UIInventorySlot& slot);
    void HandleShowItemActions(UIInventorySlot& slot);
    void HandleBeginDrag(UIInventorySlot& slot);
    void HandleSwap(UIInventorySlot& slot);
    void HandleDroppedOutside(UIInventorySlot& slot);
    void HandleEquipmentDropped(UIInventorySlot& slot, UIEquipmentSlot& equipment);
    void DeselectEquipment();
    void DeselectAllSlots();
    void Disconnect();

    // The position in this list is the slot index used by the events and by InventoryState.
    std::vector<engine::Handle<UIInventorySlot>> listofUIItems;
    engine::Handle<UIInventoryController> currentController;
    // Set when a drag starts; ResetDraggedItem returns it to -1.
    int currentlyDraggedItemIndex = -1;
    // Set by UpdateDescription and returned to -1 by ResetSelection.
    int selectedIndex = -1;
    // Match state seen by the last Update, which lets the next one notice a change.
    bool wasInMatch = false;
};

}  // namespace game
