#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/math/Color.hpp"
#include "engine/render/SpriteRenderer.hpp"

namespace game {

class Health;

/// A pulsing gold glow under an elite monster or the guardian, with gold and white sparks rising
/// from it; the same size whatever the monster's scale. Client only; hidden once it is dead.
class EliteFX final : public engine::Component {
public:
    static constexpr engine::Color32 Gold{255, 200, 60, 255};
    static constexpr const char* HolderName = "EliteFX";
    static constexpr const char* AuraName = "Aura";
    static constexpr int AuraOrder = -32000;
    static constexpr float AuraScale = 2.0f;

    void Awake() override;
    void LateUpdate() override;

    [[nodiscard]] engine::SpriteRenderer* Aura() const { return aura.Get(); }

private:
    void Spark();

    engine::Handle<engine::SpriteRenderer> aura;
    engine::Handle<Health> health;
    float sparkTimer = 0.0f;
};

}  // namespace game
