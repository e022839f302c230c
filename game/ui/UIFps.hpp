#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/ui/Text.hpp"

namespace game {

/// A plain frame-rate counter for a scene: "FPS: 60" from the smoothed unscaled frame time.
class UIFps final : public engine::Component {
public:
    static constexpr float Smoothing = 0.1f;

    /// Set by the scene.
    engine::Handle<engine::ui::Text> fpsText;

    void Update() override;

    [[nodiscard]] float SmoothedDeltaTime() const { return deltaTime; }

private:
    float deltaTime = 0.0f;
};

}  // namespace game
