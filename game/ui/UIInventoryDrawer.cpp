/*
 * Builds the pull handle next to the bag page and keeps it in step with the page. Boot leaves a
 * waiting object that checks each frame until the hub has a page with a parent, builds the handle
 * if there is none yet and then removes itself. From then on a click only asks the hub to toggle
 * the page; LateUpdate reads the page's active state, scale and position and sets the handle,
 * arrow and equipment window from them. A registry service in the World holds the current drawer.
 */
#include "game/ui/UIInventoryDrawer.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/ui/CanvasGroup.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"

#include "game/player/Player.hpp"
#include "game/ui/KitAssets.hpp"
#include "game/ui/KitStyle.hpp"
#include "game/ui/UIManager.hpp"

#include <cmath>

namespace game {
namespace {

constexpr engine::Color FlatDark{0.12f, 0.1f, 0.14f, 0.95f};
constexpr engine::Color ArrowGold{0.9490196f, 0.76862746f, 0.3529412f, 1.0f};

struct DrawerRegistry {
    engine::Handle<UIInventoryDrawer> instance;
};

}  // namespace

UIInventoryDrawer* UIInventoryDrawer::Instance(const engine::World& world) {
    const auto* registry = world.FindService<DrawerRegistry>();
    return registry ? registry->instance.Get() : nullptr;
}

void UIInventoryDrawer::Boot(engine::World& world) {
    // The search for a DrawerBoot covers the time between Boot and Build, when no drawer exists
    // yet but one is already on its way.
    if (world.app.IsHeadless() || Instance(world) || world.FindFirst<DrawerBoot>()) return;
    engine::Object& object = world.CreateObject("InventoryDrawerBoot");
    world.SetPersistent(object);
    object.Add<DrawerBoot>();
}

void UIInventoryDrawer::DrawerBoot::Update() {
    engine::World& world = GetWorld();
    if (!Instance(world)) {
        const UIManager* hub = UIManager::Instance(world);
        engine::Object* page = hub ? hub->inventoryUI.Get() : nullptr;
        auto* rect = page ? page->Get<engine::ui::RectTransform>() : nullptr;
        // Build uses the parent without checking it, so it must exist here; otherwise the next
        // Update tries again.
        if (!rect || !rect->ParentRectTransform()) return;
        Build(world, *rect);
    }
    world.Destroy(GetObject());
}

// Drawn in white so that the image colour alone decides the tint.
engine::SpritePtr UIInventoryDrawer::ArrowSprite() {
    return engine::SpriteFromRows({"#...", "##..", "###.", "####", "###.", "##..", "#..."}, {{'#', {255, 255, 255, 255}}},
                                  "drawer_arrow");
}

UIInventoryDrawer& UIInventoryDrawer::Build(engine::World& world, engine::ui::RectTransform& inventoryPanel) {
    engine::Object& page = inventoryPanel.GetObject();
    if (engine::Object* close = page.FindChild("ButtonClose")) close->SetActive(false);
    engine::Object& parent = inventoryPanel.ParentRectTransform()->GetObject();
    engine::Object& handleObject = world.CreateObject("UIK_InventoryHandle", &parent);
    auto& handleRect = engine::ui::RectOf(handleObject);
    // Pinned to the parent's top right corner by the middle of its own right edge, so LateUpdate
    // can give it the height of the page's middle directly.
    handleRect.SetAnchors({1.0f, 1.0f}, {1.0f, 1.0f});
    handleRect.SetPivot({1.0f, 0.5f});
    handleRect.SetSizeDelta({HandleWidth, HandleHeight});
    auto& drawer = handleObject.Add<UIInventoryDrawer>();
    world.Service<DrawerRegistry>().instance = drawer;
    drawer.inventory = inventoryPanel;
    drawer.handle = handleRect;
    drawer.group = handleObject.Add<engine::ui::CanvasGroup>();
    drawer.sNormal = KitAssets::Sprite(world, "ui_btn_dark_normal");
    drawer.sHover = KitAssets::Sprite(world, "ui_btn_dark_hover");
    auto& background = handleObject.Add<engine::ui::Image>();
    KitStyle::ApplyPicture(background, drawer.sNormal, FlatDark);
    drawer.bg = background;
    engine::Object& arrowObject = world.CreateObject("Arrow", &handleObject);
    engine::ui::RectOf(arrowObject).Place({0.5f, 0.5f}, {0.0f, 0.0f}, {4.0f, 7.0f});
    auto& arrowImage = arrowObject.Add<engine::ui::Image>();
    arrowImage.sprite = ArrowSprite();
    arrowImage.color = ArrowGold;
    arrowImage.raycastTarget = false;
    drawer.arrow = engine::ui::RectOf(arrowObject);
    if (engine::Object* window = parent.FindChild("Equipment")) drawer.equipment = engine::ui::RectOf(*window);
    const engine::Vec2 at = inventoryPanel.AnchoredPosition();
    // At scale 1 the handle covers -13 to -1 from the parent's right edge, being 12 wide with its
    // edge at -1; -15 is a gap of 2 further in.
    inventoryPanel.SetAnchoredPosition({PageX, at.y});
    return drawer;
}

engine::ui::RectTransform* UIInventoryDrawer::Handle() const { return handle.Get(); }

engine::ui::RectTransform* UIInventoryDrawer::Arrow() const { return arrow.Get(); }

void UIInventoryDrawer::OnDestroy() {
    auto& registry = GetWorld().Service<DrawerRegistry>();
    // A later Build may have registered another drawer, and this one must not wipe that entry.
    if (registry.instance.Get() == this) registry.instance.Reset();
}

void UIInventoryDrawer::LateUpdate() {
    engine::ui::RectTransform* page = inventory.Get();
    engine::ui::RectTransform* pull = handle.Get();
    if (!page || !pull) return;
    const bool shown = Player::LocalPlayer(GetWorld()) != nullptr;
    // The group's blocksRaycasts doubles as the remembered state, so both values are written only
    // when the local player appears or goes. Without a player the handle is invisible and takes no
    // clicks, and the rest of the update is skipped.
    if (engine::ui::CanvasGroup* visibility = group.Get(); visibility && visibility->blocksRaycasts != shown) {
        visibility->alpha = shown ? 1.0f : 0.0f;
        visibility->blocksRaycasts = shown;
    }
    if (!shown) return;
    const bool open = page->GetObject().IsActiveSelf();
    const float scale = page->GetObject().LocalScale().x;
    KeepEquipmentClear(*page, scale);
    if (pull->GetObject().LocalScale() != engine::Vec3{scale, scale, 1.0f}) pull->GetObject().SetLocalScale({scale, scale, 1.0f});
    // Half the scaled height below the page's anchored y, which is its middle when the pivot is at
    // the top: y -20, height 200 and scale 1.5 give -170. Rounding keeps the handle on whole
    // units.
    const float y = std::nearbyint(page->AnchoredPosition().y - 0.5f * scale * page->Size().y);
    if (pull->AnchoredPosition() != engine::Vec2{-1.0f, y}) pull->SetAnchoredPosition({-1.0f, y});
    if (engine::ui::RectTransform* pointer = arrow.Get()) {
        // The sprite points right, so an open page shows it as drawn and a closed one mirrors it
        // to point left.
        const float arrowScale = open ? 1.0f : -1.0f;
        const engine::Vec3 current = pointer->GetObject().LocalScale();
        if (current.x != arrowScale) pointer->GetObject().SetLocalScale({arrowScale, current.y, current.z});
    }
    engine::ui::Image* background = bg.Get();
    // Without a hover sprite the normal one stays, and a null sprite is never assigned.
    const engine::SpritePtr& wanted = hovered && sHover ? sHover : sNormal;
    if (background && wanted && background->sprite != wanted) background->sprite = wanted;
}

// Scaled like the page, its right edge a gap left of the page's scaled left edge.
void UIInventoryDrawer::KeepEquipmentClear(const engine::ui::RectTransform& page, float scale) {
    engine::ui::RectTransform* window = equipment.Get();
    if (!window) return;
    engine::Object& object = window->GetObject();
    if (object.LocalScale() != engine::Vec3{scale, scale, 1.0f}) object.SetLocalScale({scale, scale, 1.0f});
    const float pageWidth = page.Size().x;
    const float x = PageX - (scale - 1.0f) * pageWidth - (EquipmentGap + window->Size().x) * scale;
    const engine::Vec2 at{x, window->AnchoredPosition().y};
    if (window->AnchoredPosition() != at) window->SetAnchoredPosition(at);
}

void UIInventoryDrawer::OnPointerEnter(engine::ui::PointerEventData&) { hovered = true; }

void UIInventoryDrawer::OnPointerExit(engine::ui::PointerEventData&) { hovered = false; }

void UIInventoryDrawer::OnPointerClick(engine::ui::PointerEventData&) {
    if (UIManager* hub = UIManager::Instance(GetWorld())) hub->ToggleInventory();
}

}  // namespace game
