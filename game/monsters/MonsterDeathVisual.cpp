/*
 * Fades a list of sprites over several frames in a coroutine and then calls back; PlayDeath merely
 * starts it.
 */
#include "game/monsters/MonsterDeathVisual.hpp"

#include "engine/core/World.hpp"
#include "engine/math/Color.hpp"

#include <algorithm>

namespace game {

void MonsterDeathVisual::PlayDeath(std::function<void()> onFinished) { StartCoroutine(FadeOut(std::move(onFinished))); }

engine::Task MonsterDeathVisual::FadeOut(std::function<void()> onFinished) {
    std::vector<engine::Color> colors;
    colors.reserve(renderers.size());
    // A missing renderer still gets an entry, so that both lists share one index.
    for (const auto& renderer : renderers) colors.push_back(renderer.Get() ? renderer->color : engine::Color::White);
    float t = 0.0f;
    while (t < 1.0f) {
        // With a fade of 0.5 s, a frame of 0.1 s adds 0.2 and leaves an opacity of 0.8.
        t += GetWorld().GetTime().deltaTime / fadeDuration;
        const float alpha = 1.0f - std::clamp(t, 0.0f, 1.0f);
        for (std::size_t index = 0; index < renderers.size(); ++index) {
            if (engine::SpriteRenderer* renderer = renderers[index].Get())
                renderer->color = colors[index].WithAlpha(alpha);
        }
        co_await engine::NextFrame();
    }
    // Runs last because the callback may destroy this object.
    if (onFinished) onFinished();
}

}  // namespace game
