#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"

#include "game/model/EquippableItemSO.hpp"
#include "game/model/ItemTypes.hpp"

#include <memory>

namespace engine {
class Object;
class SpriteRenderer;
}  // namespace engine

namespace game {

class EquipmentLayering;
class NetworkEquipment;

/// Draws what a character wears: each worn item's sprite for the side the character faces on the
/// slot's renderer, an empty slot's renderer hidden, and the weapon, shield, armour and helmet
/// placed by pixel offsets of their side. Follows every slot change the character's equipment
/// reports and redraws all five slots when the character turns; no work of its own each frame.
class AgentVisualEquipment final : public engine::Component {
public:
    using ItemPtr = std::shared_ptr<const EquippableItemSO>;
    using FacingDirection = game::FacingDirection;

    // Set up by the character template; a slot without its renderer is skipped.
    engine::Handle<engine::SpriteRenderer> armorRenderer;
    engine::Handle<engine::SpriteRenderer> bootsLeftRenderer;
    engine::Handle<engine::SpriteRenderer> bootsRightRenderer;
    engine::Handle<engine::SpriteRenderer> shieldRenderer;
    engine::Handle<engine::SpriteRenderer> weaponRenderer;
    engine::Handle<engine::SpriteRenderer> helmetRenderer;
    engine::Handle<engine::Object> armorTransform;
    engine::Handle<engine::Object> shieldTransform;
    engine::Handle<engine::Object> weaponTransform;
    engine::Handle<engine::Object> helmetTransform;

    PixelOffset armorOffsetLeftPx;
    PixelOffset armorOffsetRightPx;
    PixelOffset shieldOffsetLeftPx;
    PixelOffset shieldOffsetRightPx;
    PixelOffset helmetOffsetLeftPx;
    PixelOffset helmetOffsetRightPx;
    int pixelsPerUnit = 32;

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

    /// Called by movement whenever it applies a facing; the same side again changes nothing.
    void SetFacingDirection(bool right);
    /// The five slots again with the equipment's current items: armour, boots, shield, weapon,
    /// helmet.
    void RefreshAll();

    void UpdateArmor(const ItemPtr& item);
    void UpdateShield(const ItemPtr& item);
    void UpdateHelmet(const ItemPtr& item);
    /// Without an item the weapon hides and keeps its offsets; with one it takes the item's.
    void UpdateWeapon(const ItemPtr& item);
    /// The left sprite on the left foot and the right one on the right foot, whatever the facing.
    void UpdateBoots(const ItemPtr& item);
    void SetWeaponOffsets(PixelOffset left, PixelOffset right);

    [[nodiscard]] FacingDirection CurrentDirection() const { return currentDirection; }
    [[nodiscard]] bool FacingRight() const { return facingRight; }
    [[nodiscard]] PixelOffset WeaponOffsetLeftPx() const { return weaponOffsetLeftPx; }
    [[nodiscard]] PixelOffset WeaponOffsetRightPx() const { return weaponOffsetRightPx; }

private:
    void Show(engine::SpriteRenderer& renderer, const ItemPtr& item, FacingDirection side);
    /// The side's offset on the slot's transform, when transform, renderer and layering exist.
    void ApplyOffset(const engine::Handle<engine::Object>& transform, const engine::Handle<engine::SpriteRenderer>& renderer,
                     PixelOffset left, PixelOffset right);
    void Subscribe(NetworkEquipment& worn);

    engine::Handle<NetworkEquipment> equipment;
    engine::Handle<EquipmentLayering> sorting;
    bool facingRight = true;
    FacingDirection currentDirection = FacingDirection::Left;
    PixelOffset weaponOffsetLeftPx;
    PixelOffset weaponOffsetRightPx;
    bool isSubscribed = false;
};

}  // namespace game
