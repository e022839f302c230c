#include "game/ui/HudBuilder.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/text/FontLibrary.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/CanvasScaler.hpp"
#include "engine/ui/EventSystem.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"

#include "game/ui/KitAssets.hpp"
#include "game/ui/KitStyle.hpp"
#include "game/ui/UIManager.hpp"
#include "game/ui/UIMessage.hpp"
#include "game/ui/UIRoots.hpp"

#include <string>

namespace game {

namespace {

constexpr engine::Color LightText{244.0f / 255.0f, 240.0f / 255.0f, 232.0f / 255.0f, 1.0f};
constexpr engine::Color PanelFallback{38.0f / 255.0f, 28.0f / 255.0f, 25.0f / 255.0f, 0.9f};
constexpr engine::Color RedFallback{196.0f / 255.0f, 76.0f / 255.0f, 60.0f / 255.0f, 1.0f};

engine::Object& Placed(engine::World& world, const std::string& name, engine::Object& parent, engine::Vec2 anchor,
                       engine::Vec2 position, engine::Vec2 size) {
    engine::Object& object = world.CreateObject(name, &parent);
    engine::ui::RectOf(object).Place(anchor, position, size);
    return object;
}

engine::ui::Text& Label(engine::World& world, engine::Object& object, std::string_view font) {
    auto& text = object.Add<engine::ui::Text>();
    text.font = KitAssets::Font(world, font);
    text.color = LightText;
    text.horizontalAlignment = engine::text::HorizontalAlignment::Center;
    text.verticalAlignment = engine::text::VerticalAlignment::Middle;
    text.raycastTarget = false;
    return text;
}

engine::Object& BuildCanvas(engine::World& world) {
    engine::Object& object = world.CreateObject("HudCanvas");
    auto& canvas = object.Add<engine::ui::Canvas>();
    canvas.sortingOrder = HudBuilder::SortingOrder;
    canvas.isPixelPerfect = true;
    object.Add<engine::ui::CanvasScaler>();  // 640 × 360, matching the width
    return object;
}

UIMessage& BuildToast(engine::World& world, engine::Object& canvas) {
    engine::Object& holder = Placed(world, "Toast", canvas, {0.5f, 1.0f}, {0.0f, -92.0f}, {420.0f, 16.0f});
    // A canvas of its own, so that a toast shows above every screen.
    auto& layer = holder.Add<engine::ui::Canvas>();
    layer.overrideSorting = true;
    layer.sortingOrder = HudBuilder::ToastSortingOrder;
    auto& toast = holder.Add<UIMessage>();
    engine::Object& line = Placed(world, "ToastText", holder, {0.5f, 0.5f}, {}, {420.0f, 16.0f});
    auto& text = Label(world, line, engine::text::FontLibrary::Bold8);
    text.hasOutline = true;
    // Messages carry their own colours; the player names inside them come escaped.
    text.richText = true;
    toast.text = text;
    line.SetActive(false);
    return toast;
}

engine::ui::Button& BuildLogoutButton(engine::World& world, engine::Object& canvas, UIManager& hub) {
    engine::Object& object = Placed(world, "LogoutButton", canvas, {1.0f, 1.0f}, {-6.0f, -6.0f}, {20.0f, 20.0f});
    auto& image = object.Add<engine::ui::Image>();
    auto& button = object.Add<engine::ui::Button>();
    KitStyle::ApplyButton(world, button, image, "ui_btn_red", RedFallback);
    engine::Object& icon = Placed(world, "Icon", object, {0.5f, 0.5f}, {0.0f, 1.0f}, {9.0f, 9.0f});
    auto& iconImage = icon.Add<engine::ui::Image>();
    KitStyle::ApplyPicture(iconImage, KitAssets::Sprite(world, "icon_logout"), LightText);
    iconImage.raycastTarget = false;
    hub.logoutButton = object;
    object.SetActive(false);
    return button;
}

void BuildMatchMenu(engine::World& world, engine::Object& canvas, UIManager& hub) {
    engine::Object& menu = Placed(world, "MatchMenu", canvas, {0.5f, 1.0f}, {0.0f, -6.0f}, {64.0f, 18.0f});
    KitStyle::ApplyPicture(menu.Add<engine::ui::Image>(), KitAssets::Sprite(world, "ui_panel"), PanelFallback);
    engine::Object& icon = Placed(world, "TeamIcon", menu, {0.0f, 0.5f}, {6.0f, 0.0f}, {9.0f, 9.0f});
    KitStyle::ApplyPicture(icon.Add<engine::ui::Image>(), KitAssets::Sprite(world, "icon_team"), LightText);
    engine::Object& counter = Placed(world, "AliveCounter", menu, {0.5f, 0.5f}, {6.0f, 0.0f}, {44.0f, 12.0f});
    auto& text = Label(world, counter, engine::text::FontLibrary::Bold8);
    text.text = "0 / 0";
    hub.matchMenu = menu;
    hub.matchAlivePlayersText = text;
    menu.SetActive(false);
}

UIRoots& BuildRoots(engine::World& world) {
    engine::Object& players = world.CreateObject("Players");
    auto& roots = world.CreateObject("UIRoots").Add<UIRoots>();
    roots.PlayersRoot = players;
    return roots;
}

}  // namespace

HudObjects HudBuilder::Build(engine::World& world) {
    if (world.app.IsHeadless()) return {};
    engine::ui::EventSystem::For(world);
    HudObjects hud;
    hud.canvas = &BuildCanvas(world);
    hud.hub = &world.CreateObject("UIManager").Add<UIManager>();
    hud.toast = &BuildToast(world, *hud.canvas);
    hud.logoutButton = &BuildLogoutButton(world, *hud.canvas, *hud.hub);
    BuildMatchMenu(world, *hud.canvas, *hud.hub);
    hud.roots = &BuildRoots(world);
    return hud;
}

}  // namespace game
