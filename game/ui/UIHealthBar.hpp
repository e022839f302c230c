#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/render/Sprite.hpp"

#include <string>

namespace engine::ui {
class Image;
class Text;
}  // namespace engine::ui

namespace game {

class Health;
class LobbyPlayer;

/// Draws a Health as a filled bar and a "current/max" text. The bar fills in whole pixels and
/// keeps one pixel while anything is left. Under a lobby player it shows only in a match.
class UIHealthBar final : public engine::Component {
public:
    engine::Handle<engine::ui::Image> fillImage;
    engine::Handle<engine::ui::Text> healthText;
    engine::SpritePtr highFill;
    engine::SpritePtr midFill;
    engine::SpritePtr lowFill;
    /// Fraction thresholds: mid at or below the first, low at or below the second.
    float midBelow = 0.5f;
    float lowBelow = 0.25f;

    void Start() override;
    void OnDestroy() override;

    /// Leaves the previous Health, follows the new one (may be none) and draws at once.
    void Bind(Health* targetHealth);
    void UpdateBar(float current, float max);
    /// Shows the bar's object only in a match; redraws on entering one.
    void HandleMatchState(bool inMatch);

    [[nodiscard]] Health* BoundHealth() const;

    /// "{0}/{1}" with both rounded up.
    [[nodiscard]] static std::string Label(float current, float max);

private:
    void Redraw();

    engine::Handle<Health> health;
    engine::Handle<LobbyPlayer> player;
};

}  // namespace game
