#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Task.hpp"

#include "game/lobby/MatchResult.hpp"

namespace engine {
class Object;
class World;
namespace ui {
class Button;
}
}  // namespace engine

namespace game {

/// The end screen of a match: shows the player's result and leads back to the lobby.
class UIGameOver final : public engine::Component {
public:
    /// The panel shown and hidden (a child, so that hiding it leaves the screen's routines running).
    engine::Handle<engine::Object> panel;
    engine::Handle<engine::ui::Button> lobbyButton;

    /// The World's end screen, inactive ones included, or none.
    [[nodiscard]] static UIGameOver* Find(engine::World& world);

    void Start() override;

    void ShowEndScreen(const MatchResult& result);
    /// Hides the panel, forgets that it was shown and makes the lobby button not interactable.
    void ForceHide();
    /// The lobby button: stops spectating, freezes the camera, hides the panel, refreshes the
    /// account's statistics, keeps the next level-up popup back and asks to return to the lobby.
    void OnLobbyClicked();

    [[nodiscard]] bool IsShown() const { return isShown; }
    [[nodiscard]] const MatchResult& Result() const { return result; }

private:
    engine::Task LeaveToLobby();

    MatchResult result;
    bool isShown = false;
    bool isLeaving = false;
};

}  // namespace game
