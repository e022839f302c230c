#include "game/ui/MatchScreensBuilder.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/text/FontLibrary.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/CanvasScaler.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"

#include "game/audio/MatchAtmosphere.hpp"
#include "game/ui/KitAssets.hpp"
#include "game/ui/KitStyle.hpp"
#include "game/ui/LoadingScreen.hpp"
#include "game/ui/ScreenFader.hpp"
#include "game/ui/UIGameOver.hpp"

#include <string>

namespace game {
namespace {

namespace ui = engine::ui;

constexpr engine::Color LightText{244.0f / 255.0f, 240.0f / 255.0f, 232.0f / 255.0f, 1.0f};
constexpr engine::Color PanelFallback{38.0f / 255.0f, 28.0f / 255.0f, 25.0f / 255.0f, 0.9f};
constexpr engine::Color GreenFallback{76.0f / 255.0f, 150.0f / 255.0f, 80.0f / 255.0f, 1.0f};
constexpr engine::Vec2 PanelSize{160.0f, 64.0f};
constexpr engine::Vec2 ButtonSize{64.0f, 20.0f};

engine::Object& Canvas(engine::World& world, const std::string& name, int order) {
    engine::Object& object = world.CreateObject(name);
    auto& canvas = object.Add<ui::Canvas>();
    canvas.sortingOrder = order;
    canvas.isPixelPerfect = true;
    object.Add<ui::CanvasScaler>();  // 640 × 360, matching the width
    return object;
}

ui::Text& Label(engine::World& world, engine::Object& parent, const std::string& name, const std::string& content) {
    engine::Object& object = world.CreateObject(name, &parent);
    ui::RectOf(object).Stretch();
    auto& text = object.Add<ui::Text>();
    text.font = KitAssets::Font(world, engine::text::FontLibrary::Bold8);
    text.color = LightText;
    text.text = content;
    text.horizontalAlignment = engine::text::HorizontalAlignment::Center;
    text.verticalAlignment = engine::text::VerticalAlignment::Middle;
    text.raycastTarget = false;
    return text;
}

// The fader's image covers the screen but takes no pointer hits: a click never lands on it.
ScreenFader& BuildFader(engine::World& world) {
    ScreenFader* built = nullptr;
    // Built before it wakes: the fader takes its image when it wakes.
    world.Build("ScreenFader", [&world, &built](engine::Object& object) {
        auto& canvas = object.Add<ui::Canvas>();
        canvas.sortingOrder = MatchScreensBuilder::FaderSortingOrder;
        canvas.isPixelPerfect = true;
        object.Add<ui::CanvasScaler>();
        engine::Object& cover = world.CreateObject("FadeImage", &object);
        ui::RectOf(cover).Stretch();
        auto& image = cover.Add<ui::Image>();
        image.color = engine::Color{0.0f, 0.0f, 0.0f, 0.0f};
        image.raycastTarget = false;
        built = &object.Add<ScreenFader>();
        built->fadeImage = image;
    });
    return *built;
}

LoadingScreen& BuildLoading(engine::World& world) {
    engine::Object& canvas = Canvas(world, "LoadingScreen", MatchScreensBuilder::LoadingSortingOrder);
    engine::Object& line = world.CreateObject("Line", &canvas);
    ui::RectOf(line).Place({0.5f, 0.0f}, {0.0f, 24.0f}, {200.0f, 16.0f});
    Label(world, line, "Text", "Loading…");
    auto& loading = canvas.Add<LoadingScreen>();
    canvas.SetActive(false);
    return loading;
}

UIGameOver& BuildGameOver(engine::World& world) {
    engine::Object& canvas = Canvas(world, "GameOver", MatchScreensBuilder::GameOverSortingOrder);
    engine::Object& panel = world.CreateObject("Panel", &canvas);
    ui::RectOf(panel).Place({0.5f, 0.5f}, {0.0f, 0.0f}, PanelSize);
    KitStyle::ApplyPicture(panel.Add<ui::Image>(), KitAssets::Sprite(world, "ui_panel"), PanelFallback);
    engine::Object& title = world.CreateObject("Title", &panel);
    ui::RectOf(title).Place({0.5f, 1.0f}, {0.0f, -14.0f}, {PanelSize.x - 12.0f, 14.0f});
    Label(world, title, "Text", "MATCH OVER");
    engine::Object& buttonObject = world.CreateObject("LobbyButton", &panel);
    ui::RectOf(buttonObject).Place({0.5f, 0.0f}, {0.0f, 16.0f}, ButtonSize);
    auto& image = buttonObject.Add<ui::Image>();
    auto& button = buttonObject.Add<ui::Button>();
    KitStyle::ApplyButton(world, button, image, "ui_btn_green", GreenFallback);
    Label(world, buttonObject, "Label", "LOBBY");
    auto& gameOver = canvas.Add<UIGameOver>();
    gameOver.panel = panel;
    gameOver.lobbyButton = button;
    gameOver.ForceHide();
    return gameOver;
}

}  // namespace

MatchScreenObjects MatchScreensBuilder::Build(engine::World& world) {
    if (world.app.IsHeadless()) return {};
    MatchScreenObjects screens;
    screens.fader = &BuildFader(world);
    screens.loading = &BuildLoading(world);
    screens.gameOver = &BuildGameOver(world);
    world.CreateObject("MatchAtmosphere").Add<MatchAtmosphere>();
    return screens;
}

}  // namespace game
