#pragma once

#include "engine/core/Handle.hpp"
#include "engine/core/Task.hpp"

#include "net/core/NetworkBehaviour.hpp"

#include <functional>
#include <vector>

namespace engine {
class SpriteRenderer;
class WorldDrawable;
namespace ui {
class Canvas;
class CanvasGroup;
}  // namespace ui
}  // namespace engine

namespace game {

/// The look of a player between match and lobby (client): the death fade of the character, and
/// the complete hide while the player travels back to the lobby.
class PlayerDeathVisual final : public net::NetworkBehaviour {
public:
    // Set on the object template.
    std::vector<engine::Handle<engine::SpriteRenderer>> renderers;
    float fadeDuration = 1.0f;
    engine::Handle<engine::ui::CanvasGroup> healthBarCanvasGroup;
    engine::Handle<engine::ui::CanvasGroup> playerNameCanvasGroup;

    /// Fades the character out over `fadeDuration`, then calls `onComplete` when given.
    engine::Task FadeOut(std::function<void()> onComplete);
    /// Full alpha again for the character, the health bar and the name plate.
    void ResetVisual();
    /// Hides every renderer and canvas that is on, or shows again exactly those.
    void SetHiddenForTransition(bool hidden);
    [[nodiscard]] bool IsHiddenForTransition() const { return hiddenForTransition; }
    void ShowHealthBar();
    void HideHealthBar();
    void ShowPlayerName();

private:
    void Hide();
    void Unhide();

    std::vector<engine::Handle<engine::WorldDrawable>> hiddenRenderers;
    std::vector<engine::Handle<engine::ui::Canvas>> hiddenCanvases;
    bool hiddenForTransition = false;
};

}  // namespace game
