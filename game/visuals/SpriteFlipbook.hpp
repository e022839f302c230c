#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/render/Sprite.hpp"

#include <vector>

namespace engine {
class SpriteRenderer;
}

namespace game {

/// Loops a sprite through its frames, each copy out of step with the others. Purely local; the
/// object gets a sprite renderer when it has none.
class SpriteFlipbook final : public engine::Component {
public:
    std::vector<engine::SpritePtr> frames;
    float framesPerSecond = 6.0f;

    void Awake() override;
    void Update() override;

    [[nodiscard]] float TimeOffset() const { return timeOffset; }
    /// The frame shown at that local time.
    [[nodiscard]] int FrameAt(double time) const;

private:
    engine::Handle<engine::SpriteRenderer> spriteRenderer;
    float timeOffset = 0.0f;
};

}  // namespace game
