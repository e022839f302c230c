/*
 * Moves a slot widget with the pointer and fills it with the item being dragged. Set-up runs once,
 * from Awake or from the first SetData, whichever comes first, so data can be set before the
 * object wakes. Update then places the object in its parent's space.
 */
#include "game/ui/MouseFollower.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/CanvasGroup.hpp"
#include "engine/ui/RectTransform.hpp"

#include "game/ui/UIInventorySlot.hpp"
#include "game/ui/UIManager.hpp"

namespace game {

MouseFollower* MouseFollower::OfHub(const UIManager& hub) {
    engine::Object* object = hub.MouseFollower.Get();
    return object ? object->Get<MouseFollower>() : nullptr;
}

void MouseFollower::Awake() { SetUp(); }

void MouseFollower::SetUp() {
    if (setUp) return;
    setUp = true;
    auto* group = GetObject().Get<engine::ui::CanvasGroup>();
    if (!group) group = &GetObject().Add<engine::ui::CanvasGroup>();
    group->blocksRaycasts = false;
    group->interactable = false;
    if (!canvas) canvas = GetObject().GetInParent<engine::ui::Canvas>(true);
    UIInventorySlot* shown = item.Get();
    // A widget already below the follower is kept. Otherwise the first slot found among the
    // children takes its place, and with none there the handle stays as it was.
    if (shown && shown->GetObject().IsChildOf(GetObject())) return;
    if (auto* child = GetObject().GetInChildren<UIInventorySlot>(true)) {
        item = *child;
    }
}

void MouseFollower::SetData(ItemPtr itemSO, int quantity) {
    SetUp();
    if (auto* shown = item.Get()) shown->SetData(std::move(itemSO), quantity, true);
}

void MouseFollower::Toggle(bool val) { GetObject().SetActive(val); }

void MouseFollower::Update() {
    auto* parent = GetObject().Parent();
    if (!parent) return;
    const engine::Vec2 pointer = GetWorld().Service<engine::input::Input>().MousePosition();
    engine::Vec2 local;
    // If the pointer cannot be converted to the parent's space, the follower keeps its last
    // position.
    if (engine::ui::RectOf(*parent).ScreenToLocal(pointer, local)) engine::ui::RectOf(GetObject()).SetAnchoredPosition(local);
}

}  // namespace game
