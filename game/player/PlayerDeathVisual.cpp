/*
 * Fades a dead character out, restores its look and hides the whole networked object for a
 * transition. Fading and resetting work on alpha, while hiding switches renderers and canvases off
 * and on. Neither undoes the other, so a character that is both faded and hidden needs both
 * restored.
 */
#include "game/player/PlayerDeathVisual.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/math/Color.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/render/WorldDrawable.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/CanvasGroup.hpp"

#include "net/core/NetworkIdentity.hpp"

#include <algorithm>

namespace game {
namespace {

void SetAlpha(const engine::Handle<engine::ui::CanvasGroup>& group, float alpha) {
    if (engine::ui::CanvasGroup* found = group.Get()) found->alpha = alpha;
}

}  // namespace

engine::Task PlayerDeathVisual::FadeOut(std::function<void()> onComplete) {
    // The object may be destroyed while the coroutine waits; the handle is tested after each wait,
    // before a member is touched.
    const engine::Handle<PlayerDeathVisual> self(this);
    std::vector<engine::Color> startColors;
    // A missing renderer still gets an entry, which keeps the indexes of both lists in step.
    for (const auto& renderer : renderers) startColors.push_back(renderer ? renderer->color : engine::Color::White);
    const engine::ui::CanvasGroup* bar = healthBarCanvasGroup.Get();
    const float barAlpha = bar ? bar->alpha : 1.0f;
    float t = 0.0f;
    while (t < 1.0f) {
        // With a fadeDuration of 2 and frames of 0.5 seconds, t grows by 0.25 and the remaining
        // alpha runs 0.75, 0.5, 0.25, 0. The clamp stops a long last frame from making it
        // negative.
        t += GetWorld().GetTime().deltaTime / fadeDuration;
        const float left = 1.0f - std::clamp(t, 0.0f, 1.0f);
        for (std::size_t i = 0; i < renderers.size(); ++i) {
            if (engine::SpriteRenderer* renderer = renderers[i].Get()) {
                renderer->color = startColors[i];
                renderer->color.a = left;
            }
        }
        // Scaled from the bar's alpha at the start, so a bar that was hidden does not appear
        // during the fade.
        SetAlpha(healthBarCanvasGroup, barAlpha * left);
        SetAlpha(playerNameCanvasGroup, barAlpha * left);
        co_await engine::NextFrame();
        if (!self) co_return;
    }
    if (onComplete) onComplete();
}

void PlayerDeathVisual::ResetVisual() {
    for (const auto& handle : renderers) {
        if (engine::SpriteRenderer* renderer = handle.Get()) renderer->color.a = 1.0f;
    }
    SetAlpha(healthBarCanvasGroup, 1.0f);
    SetAlpha(playerNameCanvasGroup, 1.0f);
}

void PlayerDeathVisual::ShowHealthBar() { SetAlpha(healthBarCanvasGroup, 1.0f); }

void PlayerDeathVisual::HideHealthBar() { SetAlpha(healthBarCanvasGroup, 0.0f); }

void PlayerDeathVisual::ShowPlayerName() { SetAlpha(playerNameCanvasGroup, 1.0f); }

void PlayerDeathVisual::SetHiddenForTransition(bool hidden) {
    // A second Hide would clear the lists and find everything already off, leaving Unhide nothing
    // to switch on.
    if (hidden == hiddenForTransition) return;
    hiddenForTransition = hidden;
    if (hidden) {
        Hide();
    } else {
        Unhide();
    }
}

// The whole networked object: the character, its weapon, bars and plates.
void PlayerDeathVisual::Hide() {
    hiddenRenderers.clear();
    hiddenCanvases.clear();
    const auto* identity = GetObject().GetInParent<net::NetworkIdentity>(true);
    // Without a network identity above it, only this object and its children are hidden.
    const engine::Object& root = identity ? identity->GetObject() : GetObject();
    for (engine::WorldDrawable* renderer : root.GetAllInChildren<engine::WorldDrawable>(true)) {
        // Parts that were already off are not remembered, so Unhide leaves them off.
        if (!renderer->IsEnabled()) continue;
        renderer->SetEnabled(false);
        hiddenRenderers.emplace_back(renderer);
    }
    for (engine::ui::Canvas* canvas : root.GetAllInChildren<engine::ui::Canvas>(true)) {
        if (!canvas->IsEnabled()) continue;
        canvas->SetEnabled(false);
        hiddenCanvases.emplace_back(canvas);
    }
}

void PlayerDeathVisual::Unhide() {
    for (const auto& handle : hiddenRenderers) {
        // Parts destroyed in the meantime read as null and are skipped.
        if (engine::WorldDrawable* renderer = handle.Get()) renderer->SetEnabled(true);
    }
    for (const auto& handle : hiddenCanvases) {
        if (engine::ui::Canvas* canvas = handle.Get()) canvas->SetEnabled(true);
    }
    hiddenRenderers.clear();
    hiddenCanvases.clear();
}

}  // namespace game
