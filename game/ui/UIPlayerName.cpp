#include "game/ui/UIPlayerName.hpp"

#include "engine/ui/Text.hpp"

namespace game {
namespace {

constexpr engine::Color Rgb(int red, int green, int blue) {
    return {static_cast<float>(red) / 255.0f, static_cast<float>(green) / 255.0f, static_cast<float>(blue) / 255.0f,
            1.0f};
}

}  // namespace

const engine::Color UIPlayerName::DefaultColor = Rgb(244, 240, 232);

const std::array<engine::Color, 8> UIPlayerName::NameColors{
    Rgb(134, 180, 255), Rgb(255, 125, 110), Rgb(139, 224, 122), Rgb(246, 220, 98),
    Rgb(196, 140, 255), Rgb(255, 168, 90),  Rgb(110, 232, 236), Rgb(255, 150, 204),
};

engine::Color UIPlayerName::ColorOf(int teamId) {
    if (teamId < 0 || static_cast<std::size_t>(teamId) >= NameColors.size()) return DefaultColor;
    return NameColors[static_cast<std::size_t>(teamId)];
}

void UIPlayerName::SetTeamColor(int teamId) {
    if (engine::ui::Text* text = nameText.Get()) text->color = ColorOf(teamId);
}

engine::ui::Text* UIPlayerName::NameText() const { return nameText.Get(); }

}  // namespace game
