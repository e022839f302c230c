#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/ui/EventHandlers.hpp"

namespace engine {
class World;
namespace ui {
class CanvasGroup;
class Image;
class RectTransform;
}  // namespace ui
}  // namespace engine

namespace game {

/// The bag page's handle: a slim pull at the right edge of the page's parent, beside the page,
/// that opens and closes the page; its arrow points the way the page will go. One per World.
class UIInventoryDrawer final : public engine::Component,
                                public engine::ui::IPointerEnterHandler,
                                public engine::ui::IPointerExitHandler,
                                public engine::ui::IPointerClickHandler {
public:
    static constexpr float HandleWidth = 12.0f;
    static constexpr float HandleHeight = 56.0f;
    static constexpr float Gap = 2.0f;
    static constexpr float PageX = -15.0f;
    /// Between the equipment window and the page, in the page's units.
    static constexpr float EquipmentGap = 4.0f;

    /// Waits on a persistent start-up object for the hub's bag page, then builds the handle.
    class DrawerBoot final : public engine::Component {
    public:
        void Update() override;
    };

    /// Start-up: unless headless or built, creates "InventoryDrawerBoot".
    static void Boot(engine::World& world);
    /// Builds "UIK_InventoryHandle" beside the page and moves the page in to make room.
    static UIInventoryDrawer& Build(engine::World& world, engine::ui::RectTransform& inventoryPanel);
    [[nodiscard]] static UIInventoryDrawer* Instance(const engine::World& world);
    /// The 4 × 7 triangle pointing right.
    [[nodiscard]] static engine::SpritePtr ArrowSprite();

    [[nodiscard]] engine::ui::RectTransform* Handle() const;
    [[nodiscard]] engine::ui::RectTransform* Arrow() const;

    void OnDestroy() override;
    void LateUpdate() override;
    void OnPointerEnter(engine::ui::PointerEventData& eventData) override;
    void OnPointerExit(engine::ui::PointerEventData& eventData) override;
    void OnPointerClick(engine::ui::PointerEventData& eventData) override;

private:
    void KeepEquipmentClear(const engine::ui::RectTransform& page, float scale);

    engine::Handle<engine::ui::RectTransform> inventory;
    engine::Handle<engine::ui::RectTransform> handle;
    engine::Handle<engine::ui::RectTransform> arrow;
    /// The equipment window left of the page, kept clear of it when a phone scales the page up.
    engine::Handle<engine::ui::RectTransform> equipment;
    engine::Handle<engine::ui::Image> bg;
    engine::Handle<engine::ui::CanvasGroup> group;
    engine::SpritePtr sNormal;
    engine::SpritePtr sHover;
    bool hovered = false;
};

}  // namespace game
