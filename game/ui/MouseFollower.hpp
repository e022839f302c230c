#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"

#include "game/model/ItemSO.hpp"

namespace engine::ui {
class Canvas;
class CanvasGroup;
}  // namespace engine::ui

namespace game {

class UIInventorySlot;
class UIManager;

/// The icon of the dragged item: a slot widget that follows the pointer on its canvas and lets
/// every pointer ray through, so that drops reach the widgets below it.
class MouseFollower final : public engine::Component {
public:
    engine::Handle<engine::ui::Canvas> canvas;
    /// The slot widget shown; a template (not in the scene) is copied under the follower.
    engine::Handle<UIInventorySlot> item;

    /// The follower on the hub's MouseFollower object, or none.
    [[nodiscard]] static MouseFollower* OfHub(const UIManager& hub);

    void SetData(ItemPtr itemSO, int quantity);
    void Toggle(bool val);
    [[nodiscard]] UIInventorySlot* Shown() const { return item.Get(); }

    void Awake() override;
    void Update() override;

private:
    void SetUp();

    bool setUp = false;
};

}  // namespace game
