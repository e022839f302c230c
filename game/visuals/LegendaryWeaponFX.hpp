#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/math/Color.hpp"

#include "game/model/ItemTypes.hpp"

namespace engine {
class SpriteRenderer;
}

namespace game {

class NetworkEquipment;

/// A pulsing glow in the colour of a worn legendary weapon's effect, with sparks rising from it.
/// Clients only; reads the equipment slots.
class LegendaryWeaponFX final : public engine::Component {
public:
    [[nodiscard]] static engine::Color EffectColor(WeaponEffect effect);

    void Awake() override;
    void LateUpdate() override;

    [[nodiscard]] engine::SpriteRenderer* Glow() const { return glow.Get(); }

private:
    [[nodiscard]] bool IsWanted() const;
    void Place(engine::SpriteRenderer& shown, engine::Color color);

    engine::Handle<NetworkEquipment> equipment;
    engine::Handle<engine::SpriteRenderer> weapon;
    engine::Handle<engine::SpriteRenderer> glow;
    float sparkTimer = 0.0f;
    float phase = 0.0f;
};

}  // namespace game
