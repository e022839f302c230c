#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Task.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include <functional>
#include <vector>

namespace game {

/// Fades a dead monster's sprites out on a client: their opacity falls from 1 to 0 over
/// `fadeDuration` (set outright, whatever it was), then the caller's finish runs.
class MonsterDeathVisual final : public engine::Component {
public:
    static constexpr float DefaultFadeDuration = 0.5f;

    /// The sprites to fade (template data).
    std::vector<engine::Handle<engine::SpriteRenderer>> renderers;
    float fadeDuration = DefaultFadeDuration;

    void PlayDeath(std::function<void()> onFinished);
    engine::Task FadeOut(std::function<void()> onFinished);
};

}  // namespace game
