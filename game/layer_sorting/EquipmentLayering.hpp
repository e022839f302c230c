#pragma once

#include "engine/core/Component.hpp"

namespace engine {
class SpriteRenderer;
}

namespace game {

/// Orders the body parts and worn gear of one character inside its sorting group; the weapon and
/// the shield swap in front of or behind the body when the character turns.
class EquipmentLayering final : public engine::Component {
public:
    engine::SpriteRenderer* armor = nullptr;
    engine::SpriteRenderer* body = nullptr;
    engine::SpriteRenderer* legLeft = nullptr;
    engine::SpriteRenderer* legRight = nullptr;
    engine::SpriteRenderer* shield = nullptr;
    engine::SpriteRenderer* weapon = nullptr;
    engine::SpriteRenderer* helmet = nullptr;

    int legsOffset = 2;
    int bodyOffset = 4;
    int armorOffset = 5;
    int weaponFront = 7;
    int weaponBack = -7;
    int shieldFront = 7;
    int shieldBack = -7;

    void Awake() override { ApplySorting(); }

    /// Re-applies the orders when the side changes.
    void SetFacing(bool right);
    void ApplySorting();
    [[nodiscard]] bool FacingRight() const { return facingRight; }

private:
    bool facingRight = false;
};

}  // namespace game
