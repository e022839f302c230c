#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/render/Sprite.hpp"

#include <vector>

namespace engine {
class Animator;
class SpriteRenderer;
}  // namespace engine

namespace game {

/// Shows the frame of a body part that its animator's state and time call for: the walk frames in
/// "Walk", else the idle frames, each loop of the state played through once.
class CharacterFrames final : public engine::Component {
public:
    engine::Handle<engine::Animator> animator;
    std::vector<engine::SpritePtr> idle;
    std::vector<engine::SpritePtr> walk;

    void Awake() override;
    void Update() override;

    /// The frame of the list at a state's normalised time.
    [[nodiscard]] static const engine::SpritePtr* FrameAt(const std::vector<engine::SpritePtr>& frames,
                                                          float normalizedTime);

private:
    engine::Handle<engine::SpriteRenderer> renderer;
    engine::SpritePtr shown;
};

}  // namespace game
