#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"

#include <string>

namespace engine {
class Object;
namespace ui {
class Button;
class Text;
}  // namespace ui
}  // namespace engine

namespace game {

class LocalCameraBinder;
class UIGameOver;

/// The bar shown while the defeated local player watches the rest of the match: the watched
/// player's name, previous and next, back to the results and back to the lobby.
class UISpectatorBar final : public engine::Component {
public:
    static constexpr float NameMinWidth = 112.0f;

    engine::Handle<engine::Object> visual;
    engine::Handle<engine::ui::Text> targetName;
    engine::Handle<engine::ui::Button> prevButton;
    engine::Handle<engine::ui::Button> nextButton;
    engine::Handle<engine::ui::Button> resultsButton;
    engine::Handle<engine::ui::Button> lobbyButton;

    /// "Map" without a target; else the account's name, else the object's name (shown as typed).
    [[nodiscard]] static std::string NameOf(const engine::Object* target);

    void Start() override;
    void Update() override;

private:
    void Cycle(int direction);
    void ShowTarget(const engine::Object* target);

    engine::Handle<LocalCameraBinder> cam;
    engine::Handle<UIGameOver> gameOver;
    engine::Handle<engine::Object> shownTarget;
    bool hasShownTarget = false;
};

}  // namespace game
