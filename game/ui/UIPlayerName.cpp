/*
 * Builds the name tag as two objects under the player, a carrier with the world-space canvas and a
 * child line with the text. The component sits on the carrier and keeps a handle to that text,
 * through which the setters work. Name and colour are written separately, so a new name leaves the
 * team colour as it was. When the handle yields no text, the setters do nothing.
 */
#include "game/ui/UIPlayerName.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/render/Camera.hpp"
#include "engine/text/FontLibrary.hpp"
#include "engine/text/RichText.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/CanvasGroup.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"

#include "game/ui/KitAssets.hpp"

#include <fmt/format.h>

namespace game {
namespace {

namespace ui = engine::ui;

// In canvas units; the carrier's scale of 1/32 turns it into 5 by 0.3125 units in the player's
// space.
constexpr engine::Vec2 TagSize{160.0f, 10.0f};
constexpr engine::Color Outline{30 / 255.0f, 21 / 255.0f, 18 / 255.0f, 1.0f};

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

UIPlayerName& UIPlayerName::BuildAbove(engine::Object& player) {
    engine::World& world = player.GetWorld();
    engine::Object& carrier = world.CreateObject(ObjectName, &player);
    auto& canvas = carrier.Add<ui::Canvas>();
    canvas.renderMode = ui::RenderMode::WorldSpace;
    carrier.Add<ui::CanvasGroup>().blocksRaycasts = false;
    ui::RectOf(carrier).Place({0.5f, 0.5f}, {}, TagSize);
    carrier.SetLocalPosition({0.0f, Height, 0.0f});
    carrier.SetLocalScale({1.0f / 32.0f, 1.0f / 32.0f, 1.0f});
    engine::Object& line = world.CreateObject("Name", &carrier);
    ui::RectOf(line).Place({0.5f, 0.5f}, {}, TagSize);
    auto& text = line.Add<ui::Text>();
    text.font = KitAssets::Font(world, engine::text::FontLibrary::Bold8);
    text.fontSize = 8;
    text.hasOutline = true;
    text.outlineColor = Outline;
    text.color = DefaultColor;
    text.horizontalAlignment = engine::text::HorizontalAlignment::Center;
    text.verticalAlignment = engine::text::VerticalAlignment::Middle;
    // A name wider than the tag stays on one line instead of breaking into a second.
    text.enableWordWrapping = false;
    text.raycastTarget = false;
    auto& tag = carrier.Add<UIPlayerName>();
    tag.nameText = text;
    return tag;
}

engine::Color UIPlayerName::ColorOf(int teamId) {
    // Teams 0 to 7 index the table, while -1 or 8 falls back to the default. The test comes before
    // the cast below, so the index stays inside the array.
    if (teamId < 0 || static_cast<std::size_t>(teamId) >= NameColors.size()) return DefaultColor;
    return NameColors[static_cast<std::size_t>(teamId)];
}

std::string UIPlayerName::MatchNameText(std::string_view playerName, int level) {
    // Only the name is escaped, because the gold around the level has to be read as markup. The
    // gold ends before the space, so the name itself keeps the text's own colour, the one
    // SetTeamColor sets.
    return fmt::format("<color=#f2c24a>{0}</color> {1}", level, engine::text::EscapeRichText(playerName));
}

void UIPlayerName::SetLobbyName(std::string_view playerName) {
    if (ui::Text* text = nameText.Get()) text->text = engine::text::EscapeRichText(playerName);
}

void UIPlayerName::SetMatchName(std::string_view playerName, int level) {
    if (ui::Text* text = nameText.Get()) text->text = MatchNameText(playerName, level);
}

void UIPlayerName::SetTeamColor(int teamId) {
    if (ui::Text* text = nameText.Get()) text->color = ColorOf(teamId);
}

ui::Text* UIPlayerName::NameText() const { return nameText.Get(); }

void UIPlayerName::Start() {
    auto* canvas = GetObject().Get<ui::Canvas>();
    const engine::Camera* camera = engine::Camera::Main(GetWorld());
    // Without a main camera at this moment the canvas keeps the camera setting it had; Start does
    // not try again.
    if (canvas && camera) canvas->SetWorldCamera(*camera);
}

}  // namespace game
