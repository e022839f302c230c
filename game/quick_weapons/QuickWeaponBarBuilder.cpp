/*
 * Builds the frame of the quick weapon bar and supplies the function that makes its slots. Build
 * places the bar and its row on the canvas, then gives the UIQuickWeaponBar the row as parent and
 * BuildSlot as factory. Child and Picture do the repeated work of creating objects and dressing
 * them.
 */
#include "game/quick_weapons/QuickWeaponBarBuilder.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/ui/HorizontalLayoutGroup.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"

#include "game/drop_loot/LootKit.hpp"
#include "game/quick_weapons/QuickWeaponController.hpp"
#include "game/quick_weapons/UIQuickWeaponBar.hpp"
#include "game/quick_weapons/UIQuickWeaponSlot.hpp"
#include "game/ui/KitAssets.hpp"
#include "game/ui/KitStyle.hpp"

#include <string>

namespace game {
namespace {

constexpr engine::Color SlotFallback{0.16f, 0.12f, 0.10f, 0.9f};
constexpr engine::Color BorderFallback{0.95f, 0.8f, 0.35f, 1.0f};
constexpr float IconSize = 16.0f;
constexpr float BottomMargin = 6.0f;

// Copies the parent's layer, so everything built below the canvas stays on the canvas's layer.
engine::Object& Child(engine::Object& parent, const std::string& name) {
    engine::Object& object = parent.GetWorld().CreateObject(name, &parent);
    object.SetLayer(parent.Layer());
    return object;
}

// The fallback colour goes along with the sprite lookup, for use by ApplyPicture.
engine::ui::Image& Picture(engine::Object& object, std::string_view sprite, engine::Color fallback) {
    auto& image = object.Add<engine::ui::Image>();
    KitStyle::ApplyPicture(image, KitAssets::Sprite(object.GetWorld(), sprite), fallback);
    return image;
}

UIQuickWeaponSlot& BuildSlot(engine::Object& parent) {
    engine::Object& object = Child(parent, "UIK_QuickSlot");
    engine::ui::RectOf(object).SetSizeDelta({QuickWeaponBarBuilder::SlotSize, QuickWeaponBarBuilder::SlotSize});
    Picture(object, "ui_slot_normal", SlotFallback);
    engine::Object& iconObject = Child(object, "Icon");
    engine::ui::RectOf(iconObject).Place({0.5f, 0.5f}, {}, {IconSize, IconSize});
    auto& icon = iconObject.Add<engine::ui::Image>();
    // Icon and border let pointer hits through to the slot picture beneath.
    icon.raycastTarget = false;
    icon.preserveAspect = true;
    engine::Object& borderObject = Child(object, "Border");
    engine::ui::RectOf(borderObject).Stretch();
    auto& border = Picture(borderObject, "ui_slot_selected", BorderFallback);
    border.raycastTarget = false;
    border.fillCenter = false;  // a frame over the icon, which stays visible
    auto& slot = object.Add<UIQuickWeaponSlot>();
    slot.icon = icon;
    slot.borderImage = border;
    // A new slot starts empty and unselected; this comes after icon and border are assigned.
    slot.SetItem(nullptr);
    slot.Deselect();
    return slot;
}

}  // namespace

UIQuickWeaponBar* QuickWeaponBarBuilder::Build(engine::World& world, engine::Object& canvas) {
    // Callers must allow for null here.
    if (LootKit::Headless(world)) return nullptr;
    // Gaps lie only between slots, hence one fewer than the slots: three slots give 22 * 3 + 3 * 2
    // = 72.
    constexpr float Width = SlotSize * QuickWeaponController::Size + Spacing * (QuickWeaponController::Size - 1);
    engine::Object& object = Child(canvas, "QuickWeaponBar");
    engine::ui::RectOf(object).Place({0.5f, 0.0f}, {0.0f, BottomMargin}, {Width, SlotSize});
    engine::Object& slots = Child(object, "Slots");
    engine::ui::RectOf(slots).Stretch();
    auto& row = slots.Add<engine::ui::HorizontalLayoutGroup>();
    row.spacing = Spacing;
    // With control and expansion off, the row only positions its children, and each slot keeps the
    // SlotSize that BuildSlot gave it.
    row.childControlWidth = false;
    row.childControlHeight = false;
    row.childForceExpandWidth = false;
    row.childForceExpandHeight = false;
    auto& bar = object.Add<UIQuickWeaponBar>();
    bar.parent = slots;
    // No slot is created here; each call of this function makes one.
    bar.slotPrefab = BuildSlot;
    return &bar;
}

}  // namespace game
