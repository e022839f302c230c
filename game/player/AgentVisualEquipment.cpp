/*
 * Keeps a character's five equipment slots drawn by reacting to events instead of polling. Awake
 * finds the equipment and the layering, and the first OnEnable that has equipment subscribes one
 * handler per slot. Each handler ends in an Update method that shows or hides the slot's renderer
 * and, for all but boots, places it by the offset of the facing side. A turn goes through
 * SetFacingDirection, which stores the side first and then redraws everything from the equipment's
 * current items.
 */
#include "game/player/AgentVisualEquipment.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include "game/data/ItemArt.hpp"
#include "game/drop_loot/LootKit.hpp"
#include "game/layer_sorting/EquipmentLayering.hpp"
#include "game/player/NetworkEquipment.hpp"

namespace game {

void AgentVisualEquipment::Awake() {
    equipment = GetObject().GetInParent<NetworkEquipment>(true);
    sorting = GetObject().Get<EquipmentLayering>();
}

// Once, the first time the character is active: from then on every slot change redraws its slot.
void AgentVisualEquipment::OnEnable() {
    // Being enabled again must not add a second set of handlers. Without equipment the flag stays
    // false, so a later enable tries again.
    if (isSubscribed) return;
    NetworkEquipment* worn = equipment.Get();
    if (!worn) return;
    // Subscribed before the refresh, so that slot events it raises reach the new handlers.
    Subscribe(*worn);
    worn->ForceRefresh();
}

// The handlers capture this object and are registered under it as key; OnDestroy removes them by
// the same key.
void AgentVisualEquipment::Subscribe(NetworkEquipment& worn) {
    isSubscribed = true;
    worn.OnArmorEquipped.Subscribe(this, [this](const std::shared_ptr<const ArmorItemSO>& item) { UpdateArmor(item); });
    worn.OnBootsEquipped.Subscribe(this, [this](const std::shared_ptr<const BootsItemSO>& item) { UpdateBoots(item); });
    worn.OnShieldEquipped.Subscribe(this,
                                    [this](const std::shared_ptr<const ShieldItemSO>& item) { UpdateShield(item); });
    worn.OnWeaponEquipped.Subscribe(this,
                                    [this](const std::shared_ptr<const WeaponItemSO>& item) { UpdateWeapon(item); });
    worn.OnHelmetEquipped.Subscribe(this,
                                    [this](const std::shared_ptr<const HelmetItemSO>& item) { UpdateHelmet(item); });
}

// Handlers are dropped only here, not on disable, so a disabled component still follows slot
// changes. A handler left behind would call into a destroyed object.
void AgentVisualEquipment::OnDestroy() {
    NetworkEquipment* worn = equipment.Get();
    if (!isSubscribed || !worn) return;
    worn->OnArmorEquipped.Unsubscribe(this);
    worn->OnBootsEquipped.Unsubscribe(this);
    worn->OnShieldEquipped.Unsubscribe(this);
    worn->OnWeaponEquipped.Unsubscribe(this);
    worn->OnHelmetEquipped.Unsubscribe(this);
}

void AgentVisualEquipment::SetFacingDirection(bool right) {
    const FacingDirection target = right ? FacingDirection::Right : FacingDirection::Left;
    // Movement can call this often; without the early return each call would redraw all five
    // slots.
    if (currentDirection == target) return;
    // Set before the redraw, because the Update methods choose sprite and offset from it.
    currentDirection = target;
    facingRight = right;
    if (EquipmentLayering* layering = sorting.Get()) layering->SetFacing(right);
    RefreshAll();
}

// An empty slot passes a null item, which hides its renderer.
void AgentVisualEquipment::RefreshAll() {
    const NetworkEquipment* worn = equipment.Get();
    if (!worn) return;
    UpdateArmor(worn->CurrentArmor());
    UpdateBoots(worn->CurrentBoots());
    UpdateShield(worn->CurrentShield());
    UpdateWeapon(worn->CurrentWeapon());
    UpdateHelmet(worn->CurrentHelmet());
}

// A headless process draws nothing and reads no pictures.
void AgentVisualEquipment::Show(engine::SpriteRenderer& renderer, const ItemPtr& item, FacingDirection side) {
    engine::World& world = GetWorld();
    // The item must not be null; callers check it first. Without a picture the renderer is still
    // enabled, so its enabled state tells on a headless process too whether the slot is filled.
    renderer.sprite = LootKit::Headless(world) ? nullptr : ItemArt::Of(world).Worn(item->GetSprite(side));
    renderer.SetEnabled(true);
}

void AgentVisualEquipment::UpdateArmor(const ItemPtr& item) {
    engine::SpriteRenderer* renderer = armorRenderer.Get();
    if (!renderer) return;
    if (item) Show(*renderer, item, currentDirection);
    else renderer->SetEnabled(false);
    // Applied to an empty slot as well, so the transform keeps to the current side while hidden.
    ApplyOffset(armorTransform, armorRenderer, armorOffsetLeftPx, armorOffsetRightPx);
}

void AgentVisualEquipment::UpdateShield(const ItemPtr& item) {
    engine::SpriteRenderer* renderer = shieldRenderer.Get();
    if (!renderer) return;
    if (item) Show(*renderer, item, currentDirection);
    else renderer->SetEnabled(false);
    ApplyOffset(shieldTransform, shieldRenderer, shieldOffsetLeftPx, shieldOffsetRightPx);
}

void AgentVisualEquipment::UpdateHelmet(const ItemPtr& item) {
    engine::SpriteRenderer* renderer = helmetRenderer.Get();
    if (!renderer) return;
    if (item) Show(*renderer, item, currentDirection);
    else renderer->SetEnabled(false);
    ApplyOffset(helmetTransform, helmetRenderer, helmetOffsetLeftPx, helmetOffsetRightPx);
}

void AgentVisualEquipment::UpdateWeapon(const ItemPtr& item) {
    engine::SpriteRenderer* renderer = weaponRenderer.Get();
    if (!renderer) return;
    if (!item) {
        renderer->SetEnabled(false);
        return;
    }
    Show(*renderer, item, currentDirection);
    // Taken from the item on each redraw, so offsets given through SetWeaponOffsets last only
    // until the next turn or weapon change with an item in hand.
    weaponOffsetLeftPx = item->OffsetLeftPx();
    weaponOffsetRightPx = item->OffsetRightPx();
    ApplyOffset(weaponTransform, weaponRenderer, weaponOffsetLeftPx, weaponOffsetRightPx);
}

void AgentVisualEquipment::UpdateBoots(const ItemPtr& item) {
    // Each foot is handled on its own, so a missing renderer on one does not stop the other. There
    // is no offset step for boots.
    const auto wear = [&](const engine::Handle<engine::SpriteRenderer>& foot, FacingDirection side) {
        engine::SpriteRenderer* renderer = foot.Get();
        if (!renderer) return;
        if (item) Show(*renderer, item, side);
        else renderer->SetEnabled(false);
    };
    wear(bootsLeftRenderer, FacingDirection::Left);
    wear(bootsRightRenderer, FacingDirection::Right);
}

// Takes effect at once for the current side; the other side's value is stored for later, and the
// sprite is not touched.
void AgentVisualEquipment::SetWeaponOffsets(PixelOffset left, PixelOffset right) {
    weaponOffsetLeftPx = left;
    weaponOffsetRightPx = right;
    ApplyOffset(weaponTransform, weaponRenderer, weaponOffsetLeftPx, weaponOffsetRightPx);
}

void AgentVisualEquipment::ApplyOffset(const engine::Handle<engine::Object>& transform,
                                       const engine::Handle<engine::SpriteRenderer>& renderer, PixelOffset left,
                                       PixelOffset right) {
    engine::Object* placed = transform.Get();
    // The renderer and the layering serve only as conditions here; neither is changed.
    if (!placed || !renderer || !sorting) return;
    const PixelOffset offset = currentDirection == FacingDirection::Left ? left : right;
    // Converted to float so that the division keeps fractions: 8 pixels at 32 per unit are 0.25
    // units. pixelsPerUnit must not be zero.
    const auto perUnit = static_cast<float>(pixelsPerUnit);
    // Replaces the local position instead of adding to it, so repeated redraws do not drift.
    placed->SetLocalPosition({static_cast<float>(offset.x) / perUnit, static_cast<float>(offset.y) / perUnit, 0.0f});
}

}  // namespace game
