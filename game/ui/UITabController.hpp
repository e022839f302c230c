#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/math/Color.hpp"
#include "engine/render/Sprite.hpp"

namespace engine {
class Object;
class World;
namespace ui {
class Image;
}
}  // namespace engine

namespace game {

class UIStatsPanel;

/// Switches the bag page between its Backpack and Stats tabs; the Stats tab exists only in a match.
class UITabController final : public engine::Component {
public:
    engine::Handle<engine::Object> backpackPanel;
    engine::Handle<UIStatsPanel> statsPanel;
    engine::Handle<engine::ui::Image> backpackButtonImage;
    engine::Handle<engine::ui::Image> statsButtonImage;
    engine::SpritePtr activeSprite;
    engine::SpritePtr inactiveSprite;
    engine::Color activeTextColor{0.9490196f, 0.76862746f, 0.3529412f, 1.0f};
    engine::Color inactiveTextColor{0.9254902f, 0.8901961f, 0.8117647f, 1.0f};

    /// The World's tab controller, inactive ones included, or none.
    [[nodiscard]] static UITabController* Find(engine::World& world);

    void ShowBackpack();
    /// Refreshes the numbers, then shows the Stats tab.
    void ShowStats();
    /// Hides the Stats button and switches to the backpack.
    void SetLobbyState();
    /// Shows the Stats button; the open tab stays.
    void SetMatchState();
    [[nodiscard]] engine::Object* CurrentPanel() const { return currentPanel.Get(); }

    void Start() override;

private:
    void SwitchTo(engine::Object* panel);
    void MarkButton(engine::ui::Image* image, bool isActive);
    [[nodiscard]] engine::Object* StatsObject() const;

    engine::Handle<engine::Object> currentPanel;
};

}  // namespace game
