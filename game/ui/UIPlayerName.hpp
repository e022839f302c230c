#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/math/Color.hpp"

#include <array>

namespace engine::ui {
class Text;
}

namespace game {

/// The name tag above a character, coloured by team.
class UIPlayerName final : public engine::Component {
public:
    static const engine::Color DefaultColor;
    static const std::array<engine::Color, 8> NameColors;

    /// The tag's text; set with the player object.
    engine::Handle<engine::ui::Text> nameText;

    /// The colour the tag takes for that team: NameColors inside the table, else DefaultColor.
    [[nodiscard]] static engine::Color ColorOf(int teamId);
    void SetTeamColor(int teamId);
    [[nodiscard]] engine::ui::Text* NameText() const;
};

}  // namespace game
