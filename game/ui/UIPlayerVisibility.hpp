#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Object.hpp"

namespace engine::ui {
class Image;
}

namespace game {

/// The character's world health bar: shown only while the character is in a match, tinted in its
/// team's colour.
class UIPlayerVisibility final : public engine::Component {
public:
    static constexpr const char* HealthBarName = "HealthBar";
    /// World units above the character's feet, just under the name tag.
    static constexpr float HealthBarHeight = 1.40625f;

    /// The character's world health bar; set with the player object.
    engine::Handle<engine::Object> uiHpSlider;

    /// Builds the bar (a world-space canvas with a frame and a fill that follows the Health above
    /// it) on the player object and the visibility component that looks after it.
    static UIPlayerVisibility& BuildHealthBar(engine::Object& player);

    /// The bar takes the team's colour, white for a number outside the team table.
    void SetTeamColor(int teamId);
    [[nodiscard]] engine::ui::Image* BarFill() const;

    /// At spawn: in the one scene of lobby and arenas the bar shows exactly while the character is
    /// in a match, through the same switch the match changes use; "GameScene" shows it.
    void Start() override;
};

}  // namespace game
