#pragma once

#include "engine/core/Component.hpp"

namespace engine {
class World;
}

namespace game {

/// The screen shake of the client's camera rig: a shake sets the rig's noise to the intensity and
/// lets it die away over the duration. Does nothing while screen shake is off in the settings.
class CameraShake final : public engine::Component {
public:
    /// The first camera shake of the scene, or none.
    [[nodiscard]] static CameraShake* Find(const engine::World& world);

    void Update() override;

    /// Restarts the shake with that intensity for that many seconds.
    void Shake(float intensity, float duration);

    [[nodiscard]] float Intensity() const { return intensity; }
    [[nodiscard]] float Remaining() const { return remaining; }

private:
    void ApplyToRig(float amplitude);

    float intensity = 0.0f;
    float duration = 0.0f;
    float remaining = 0.0f;
};

}  // namespace game
