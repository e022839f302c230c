/*
 * Draws the bag as a list of slot widgets and turns their gestures into events.
 * InitializeInventoryUI builds the slots and wires them to the Handle methods, which look up a
 * slot's list position before they raise an event. Data flows the other way: Initialize subscribes
 * to a controller, whose changes reach UpdateInventory and repaint the slots. The slots must exist
 * before data arrives, because UpdateData drops an index that has no slot. The handlers share the
 * selected and dragged indexes.
 */
#include "game/ui/UIInventoryPage.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/log/Log.hpp"

#include "game/data/ItemDatabase.hpp"
#include "game/input/GameInput.hpp"
#include "game/ui/MouseFollower.hpp"
#include "game/ui/UIEquipmentController.hpp"
#include "game/ui/UIInventoryController.hpp"
#include "game/ui/UIInventorySlot.hpp"
#include "game/ui/UIManager.hpp"

namespace game {

namespace {

// Compared with the squared length of the move input, so 0.04 stands for a length of 0.2. Input
// (0.1, 0.1) gives 0.02 and keeps the description open; (0.2, 0.1) gives 0.05 and closes it.
constexpr float CloseMoveSquared = 0.04f;

}  // namespace

void UIInventoryPage::Awake() {
    if (auto* follower = mouseFollower.Get()) follower->Toggle(false);
    if (auto* panel = itemDescription.Get()) panel->ResetDescription();
}

// Rebuilds from nothing, so a second call leaves no old widgets behind. Without a parent panel or
// a template the list stays empty, as it does for a size of zero or less.
void UIInventoryPage::InitializeInventoryUI(int inventorysize) {
    for (const auto& handle : listofUIItems) {
        if (auto* slot = handle.Get()) GetWorld().Destroy(slot->GetObject());
    }
    listofUIItems.clear();
    engine::Object* panel = BPPanel.Get();
    if (!panel || !itemPrefab) return;
    for (int index = 0; index < inventorysize; ++index) {
        UIInventorySlot& slot = itemPrefab(*panel);
        slot.GetObject().SetLocalScale({1.0f, 1.0f, 1.0f});
        listofUIItems.emplace_back(slot);
        slot.OnItemClicked.Subscribe(this, [this](UIInventorySlot& clicked) { HandleItemSelection(clicked); });
        slot.OnItemBeginDrag.Subscribe(this, [this](UIInventorySlot& dragged) { HandleBeginDrag(dragged); });
        slot.OnItemDroppedOn.Subscribe(this, [this](UIInventorySlot& target) { HandleSwap(target); });
        slot.OnRightMouseBtnClick.Subscribe(this, [this](UIInventorySlot& clicked) { HandleShowItemActions(clicked); });
        slot.OnItemDroppedOutside.Subscribe(this, [this](UIInventorySlot& dropped) { HandleDroppedOutside(dropped); });
        slot.OnEquipmentDroppedOnInventory.Subscribe(
            this, [this](UIInventorySlot& target, UIEquipmentSlot& equipment) { HandleEquipmentDropped(target, equipment); });
    }
}

void UIInventoryPage::Initialize(UIInventoryController& controller) {
    // Drops the earlier subscription first, so a previous controller no longer reaches this page
    // and the same one is not subscribed twice.
    Disconnect();
    currentController = controller;
    controller.OnInventoryChanged.Subscribe(this, [this](const InventoryState& state) { UpdateInventory(state); });
    UpdateInventory(controller.FullState());
}

// The subscribed lambda captures this page, so it must be removed before the page goes away;
// OnDestroy calls here for that reason.
void UIInventoryPage::Disconnect() {
    if (auto* controller = currentController.Get()) controller->OnInventoryChanged.Unsubscribe(this);
    currentController.Reset();
}

void UIInventoryPage::OnDestroy() { Disconnect(); }

void UIInventoryPage::UpdateInventory(const InventoryState& state) {
    DeselectAllSlots();
    // Blanks the slots first, since the loop below writes just the indexes found in the state and
    // a slot whose item is gone would keep its old picture.
    for (const auto& handle : listofUIItems) {
        if (auto* slot = handle.Get()) slot->ResetData();
    }
    const ItemDatabase* database = ItemDatabase::Instance(GetWorld());
    for (const auto& [index, entry] : state) {
        if (entry.itemID <= 0) continue;
        // Without a database the definition is null too, so the entry is logged and its slot stays
        // blank.
        ItemPtr definition = database ? database->GetItemSilent(entry.itemID) : nullptr;
        if (!definition) {
            engine::log::Error("UIInventoryPage", "Item not found: {}", entry.itemID);
            continue;
        }
        UpdateData(index, std::move(definition), entry.quantity);
    }
}

void UIInventoryPage::UpdateData(int itemIndex, ItemPtr item, int quantity) {
    if (auto* slot = SlotAt(itemIndex)) slot->SetData(std::move(item), quantity, true);
}

// The range check comes before the cast, which would turn -1 into a huge unsigned index.
UIInventorySlot* UIInventoryPage::SlotAt(int index) const {
    if (index < 0 || index >= SlotCount()) return nullptr;
    return listofUIItems[static_cast<std::size_t>(index)].Get();
}

// Compares addresses, not contents, so two slots with equal items stay distinct. The handlers
// ignore a slot that gives -1.
int UIInventoryPage::GetIndexOf(const UIInventorySlot& slot) const {
    for (int index = 0; index < SlotCount(); ++index) {
        if (SlotAt(index) == &slot) return index;
    }
    return -1;
}

void UIInventoryPage::Show() {
    GetObject().SetActive(true);
    ResetSelection();
}

void UIInventoryPage::Hide() {
    GetObject().SetActive(false);
    ResetDraggedItem();
}

void UIInventoryPage::OnDisable() {
    if (DescriptionOpen()) CloseDescription();
}

bool UIInventoryPage::DescriptionOpen() const { return itemDescription && itemDescription->IsOpen(); }

void UIInventoryPage::DeselectAllSlots() {
    for (const auto& handle : listofUIItems) {
        if (auto* slot = handle.Get()) slot->Deselect();
    }
}

void UIInventoryPage::ResetSelection() {
    selectedIndex = -1;
    if (auto* panel = itemDescription.Get()) panel->ResetDescription();
    DeselectAllSlots();
}

void UIInventoryPage::DeselectEquipment() {
    if (auto* controller = currentController.Get()) {
        if (auto* equipment = controller->EquipmentUI()) equipment->DeselectAllEQSlots();
    }
}

// Goes further than ResetSelection: it also clears the highlight in the equipment window.
void UIInventoryPage::CloseDescription() {
    ResetSelection();
    DeselectEquipment();
}

void UIInventoryPage::UpdateDescription(int itemIndex, const engine::SpritePtr& itemImage, std::string_view name,
                                        std::string_view description) {
    if (auto* panel = itemDescription.Get()) panel->SetDescription(itemImage, name, description);
    // Clears the borders before lighting the new one, so at most one slot looks selected.
    DeselectAllSlots();
    selectedIndex = itemIndex;
    if (auto* slot = SlotAt(itemIndex)) slot->Select();
}

void UIInventoryPage::SetDescriptionAction(std::string_view label, UIInventoryDescription::Action onClick,
                                           UIInventoryDescription::Action onDestroy) {
    if (auto* panel = itemDescription.Get()) panel->SetActions(label, std::move(onClick), std::move(onDestroy));
}

void UIInventoryPage::CreateDraggedItem(ItemPtr itemSO, int quantity) {
    if (auto* follower = mouseFollower.Get()) {
        follower->Toggle(true);
        follower->SetData(std::move(itemSO), quantity);
    }
}

void UIInventoryPage::ResetDraggedItem() {
    if (auto* follower = mouseFollower.Get()) follower->Toggle(false);
    currentlyDraggedItemIndex = -1;
}

void UIInventoryPage::HandleItemSelection(UIInventorySlot& slot) {
    const int index = GetIndexOf(slot);
    if (index < 0) return;
    // A second click on the selected slot closes its description. With the panel already closed,
    // the same click asks for it again.
    if (index == selectedIndex && DescriptionOpen()) {
        CloseDescription();
        return;
    }
    OnDescriptionRequested.Invoke(index);
}

void UIInventoryPage::HandleShowItemActions(UIInventorySlot& slot) {
    const int index = GetIndexOf(slot);
    if (index < 0) return;
    OnItemActionRequested.Invoke(index);
    DeselectEquipment();
    ResetSelection();
}

void UIInventoryPage::HandleBeginDrag(UIInventorySlot& slot) {
    const int index = GetIndexOf(slot);
    if (index < 0) return;
    // Set before the events, so that listeners can read CurrentlyDraggedItemIndex.
    currentlyDraggedItemIndex = index;
    OnDescriptionRequested.Invoke(index);
    OnStartDragging.Invoke(index);
}

void UIInventoryPage::HandleSwap(UIInventorySlot& slot) {
    const int index = GetIndexOf(slot);
    if (index < 0) return;
    // The slot passed in is the target; the source is the stored index. Dragging slot 2 onto slot
    // 5 sends (2, 5). ResetDraggedItem must come last, as it sets that index to -1.
    OnSwapItems.Invoke(currentlyDraggedItemIndex, index);
    OnDescriptionRequested.Invoke(index);
    ResetDraggedItem();
}

void UIInventoryPage::HandleDroppedOutside(UIInventorySlot& slot) {
    const int index = GetIndexOf(slot);
    if (index >= 0) OnItemDroppedOutside.Invoke(index);
}

void UIInventoryPage::HandleEquipmentDropped(UIInventorySlot& slot, UIEquipmentSlot& equipment) {
    if (GetIndexOf(slot) < 0) return;
    OnEquipmentDroppedOnInventory.Invoke(slot, equipment);
    DeselectEquipment();
    ResetSelection();
    ResetDraggedItem();
}

void UIInventoryPage::Update() {
    engine::World& world = GetWorld();
    const auto& input = world.Service<engine::input::Input>();
    if (DescriptionOpen() && input.GetKeyDown(engine::input::KeyCode::Escape)) CloseDescription();
    if (DescriptionOpen()) {
        const engine::Vec2 move = GameInput::Move(world);
        if (move.x * move.x + move.y * move.y > CloseMoveSquared) CloseDescription();
    }
    const UIManager* hub = UIManager::Instance(world);
    const bool inMatch = hub && hub->IsMatch();
    // Acts on the change, not on the state, so a description can still be opened during a match. A
    // missing hub counts as not in a match.
    if (inMatch != wasInMatch) {
        wasInMatch = inMatch;
        if (DescriptionOpen()) CloseDescription();
    }
    // Ends a drag whose button is up, even if no slot reported a drop.
    if (currentlyDraggedItemIndex != -1 && !input.GetMouseButton(engine::input::MouseButton::Left)) ResetDraggedItem();
}

}  // namespace game
