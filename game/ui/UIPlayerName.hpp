#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/math/Color.hpp"

#include <array>
#include <string>
#include <string_view>

namespace engine {
class Object;
namespace ui {
class Text;
}
}  // namespace engine

namespace game {

/// The name tag above a character: the plain name in the lobby, the level in gold and the name
/// in a match, coloured by team. Names are shown as typed, never read as markup.
class UIPlayerName final : public engine::Component {
public:
    static constexpr const char* ObjectName = "NameTag";
    /// World units above the character's feet.
    static constexpr float Height = 1.5625f;
    static const engine::Color DefaultColor;
    static const std::array<engine::Color, 8> NameColors;

    /// The tag's text; set with the player object.
    engine::Handle<engine::ui::Text> nameText;

    /// Builds the tag (a world-space canvas with one outlined line) on the player object.
    static UIPlayerName& BuildAbove(engine::Object& player);
    /// The colour the tag takes for that team: NameColors inside the table, else DefaultColor.
    [[nodiscard]] static engine::Color ColorOf(int teamId);
    /// "<color=#f2c24a>{level}</color> {name}", the name escaped.
    [[nodiscard]] static std::string MatchNameText(std::string_view playerName, int level);

    void SetLobbyName(std::string_view playerName);
    void SetMatchName(std::string_view playerName, int level);
    void SetTeamColor(int teamId);
    [[nodiscard]] engine::ui::Text* NameText() const;

    void Start() override;
};

}  // namespace game
