/*
 * Creates the canvases for the screen fader and the end screen, takes the HUD from MatchHudBuilder
 * and starts the match atmosphere. Build is the single entry point, and the helpers above it each
 * create a piece under a given parent object. BuildGameOver passes the pieces to UIGameOver as
 * handles, so that component can fill in results later without searching for objects by name. The
 * HUD has to exist before the end screen is told which HUD parts to hide.
 */
#include "game/ui/MatchScreensBuilder.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/render/Sprite.hpp"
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
#include "game/ui/MatchHudBuilder.hpp"
#include "game/ui/ScreenFader.hpp"
#include "game/ui/UIExpBar.hpp"
#include "game/ui/UIGameOver.hpp"
#include "game/ui/UIZoneTimer.hpp"

#include <string>
#include <string_view>

namespace game {
namespace {

namespace ui = engine::ui;

const engine::Color PanelFallback = KitStyle::PanelFallback.WithAlpha(0.9f);
constexpr engine::Color GreenFallback{76.0f / 255.0f, 150.0f / 255.0f, 80.0f / 255.0f, 1.0f};
// The title lines hang from the panel's top edge, the stat rows from its centre and the buttons
// from its bottom edge. A new height therefore changes the gaps between these three groups, so
// check their offsets together.
constexpr engine::Vec2 PanelSize{200.0f, 176.0f};
constexpr engine::Vec2 ButtonSize{64.0f, 20.0f};

engine::Object& Canvas(engine::World& world, const std::string& name, int order) {
    engine::Object& object = world.CreateObject(name);
    auto& canvas = object.Add<ui::Canvas>();
    canvas.sortingOrder = order;
    canvas.isPixelPerfect = true;
    object.Add<ui::CanvasScaler>();  // 640 × 360, matching the width
    return object;
}

// The text stretches over its parent, so the parent's rectangle decides where it sits and how
// large it is. It takes no pointer hits, which lets a click on a button's caption reach the
// button's own image.
ui::Text& Label(engine::World& world, engine::Object& parent, const std::string& name, const std::string& content) {
    engine::Object& object = world.CreateObject(name, &parent);
    ui::RectOf(object).Stretch();
    auto& text = object.Add<ui::Text>();
    text.font = KitAssets::Font(world, engine::text::FontLibrary::Bold8);
    text.color = KitStyle::LightText;
    text.text = content;
    text.horizontalAlignment = engine::text::HorizontalAlignment::Center;
    text.verticalAlignment = engine::text::VerticalAlignment::Middle;
    text.raycastTarget = false;
    return text;
}

// The fader's image covers the screen but takes no pointer hits: a click never lands on it.
ScreenFader& BuildFader(engine::World& world) {
    // The callback fills this pointer through a reference. It must have run by the time
    // world.Build returns, because the pointer is dereferenced straight afterwards.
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
        // Black with zero alpha: the cover starts invisible, and raising the alpha is enough to
        // darken the screen.
        image.color = engine::Color{0.0f, 0.0f, 0.0f, 0.0f};
        image.raycastTarget = false;
        built = &object.Add<ScreenFader>();
        built->fadeImage = image;
    });
    return *built;
}

constexpr engine::Color DarkFallback{0.12f, 0.1f, 0.14f, 0.95f};
// Serves as both the distance between stat rows and the height of their labels, so neighbouring
// rows touch without overlapping.
constexpr float RowHeight = 11.0f;

// The title pictures, drawn from rows: a gold cup for a win, a pale skull for a defeat.
engine::SpritePtr WinIcon() {
    // Each string is one row of twelve pixels, and each letter takes its colour from the table
    // below the rows. The dot has no entry there.
    return engine::SpriteFromRows({"OOOOOOOOOOOO", "OGGGGGGGGGGO", "OGYGGGGGGGGO", "OGYGGGGGGGGO", ".OGYGGGGGGO.",
                                   "..OGGGGGGO..", "...OOGGOO...", ".....OO.....", ".....GG.....", "....OGGO....",
                                   "...OGGGGO...", "...OOOOOO..."},
                                  {{'O', {30, 21, 18, 255}}, {'G', {242, 196, 90, 255}}, {'Y', {255, 240, 180, 255}}},
                                  "gameover_win");
}

// The last row holds nothing but dots. It keeps the skull at 12 × 12 like the cup, so both fill
// the 24 × 24 title icon at exactly twice their size.
engine::SpritePtr LoseIcon() {
    return engine::SpriteFromRows({"...OOOOOO...", "..OWWWWWWO..", ".OWWWWWWWWO.", ".OWWWWWWWWO.", ".OWOOWWOOWO.",
                                   ".OWOOWWOOWO.", ".OWWWWWWWWO.", "..OWWOOWWO..", "...OWWWWO...", "...OWOWOWO..",
                                   "....OOOOO...", "............"},
                                  {{'O', {30, 21, 18, 255}}, {'W', {236, 227, 207, 255}}}, "gameover_lose");
}

// Makes two objects: an outer one that carries the position and size, and a child "Text" that
// fills it. The returned text belongs to the child, so moving the label means moving its parent.
// Label sets the Bold8 font first, and the requested font then replaces it.
ui::Text& PlacedLabel(engine::World& world, engine::Object& parent, const std::string& name, engine::Vec2 anchor,
                      engine::Vec2 position, engine::Vec2 size, std::string_view font = engine::text::FontLibrary::Bold8) {
    engine::Object& object = world.CreateObject(name, &parent);
    ui::RectOf(object).Place(anchor, position, size);
    ui::Text& text = Label(world, object, "Text", "");
    text.font = KitAssets::Font(world, font);
    return text;
}

// The image and the button share one object, and ApplyButton styles them together, so both must be
// added before that call. The caption is a child that ignores the pointer, which leaves the image
// to take the hits.
ui::Button& PanelButton(engine::World& world, engine::Object& parent, const std::string& name, const std::string& label,
                        engine::Vec2 anchor, engine::Vec2 position, engine::Vec2 size, const std::string& style,
                        engine::Color fallback) {
    engine::Object& object = world.CreateObject(name, &parent);
    ui::RectOf(object).Place(anchor, position, size);
    auto& image = object.Add<ui::Image>();
    auto& button = object.Add<ui::Button>();
    KitStyle::ApplyButton(world, button, image, style, fallback);
    Label(world, object, "Label", label);
    return button;
}

// One stat row: the name on the left in muted text, the value on the right.
engine::Handle<ui::Text> StatRow(engine::World& world, engine::Object& panel, const std::string& name, int index) {
    // Rows count downwards from 26 above the panel's centre: index 0 gives 26, index 2 gives 26 -
    // 22 = 4 and index 5 gives 26 - 55 = -29.
    const float y = 26.0f - RowHeight * static_cast<float>(index);
    ui::Text& caption = PlacedLabel(world, panel, name + "Caption", {0.5f, 0.5f}, {-36.0f, y}, {72.0f, RowHeight});
    caption.text = name;
    caption.color = KitStyle::MutedText;
    caption.horizontalAlignment = engine::text::HorizontalAlignment::Left;
    ui::Text& value = PlacedLabel(world, panel, name + "Value", {0.5f, 0.5f}, {36.0f, y}, {72.0f, RowHeight});
    value.horizontalAlignment = engine::text::HorizontalAlignment::Right;
    // Just the value is handed back, since the caption keeps the text it was given here.
    return value;
}

UIGameOver& BuildGameOver(engine::World& world) {
    // Order 30 lies between the HUD's 20 and the spectator bar's 31, so the end screen covers the
    // HUD while the spectator bar stays on top of it.
    engine::Object& canvas = Canvas(world, "GameOver", MatchScreensBuilder::GameOverSortingOrder);
    engine::Object& panel = world.CreateObject("Panel", &canvas);
    ui::RectOf(panel).Place({0.5f, 0.5f}, {0.0f, 0.0f}, PanelSize);
    KitStyle::ApplyPicture(panel.Add<ui::Image>(), KitAssets::Sprite(world, "ui_panel"), PanelFallback);
    // The component sits on the canvas object and not on the panel it refers to, so the panel can
    // be switched off without switching off the component.
    auto& gameOver = canvas.Add<UIGameOver>();
    gameOver.panel = panel;

    engine::Object& icon = world.CreateObject("TitleIcon", &panel);
    ui::RectOf(icon).Place({0.5f, 1.0f}, {-76.0f, -17.0f}, {24.0f, 24.0f});
    auto& iconImage = icon.Add<ui::Image>();
    iconImage.raycastTarget = false;
    gameOver.titleIcon = iconImage;
    gameOver.winIcon = WinIcon();
    gameOver.loseIcon = LoseIcon();
    // Gives the image a picture from the start, before a result has chosen between the two icons.
    iconImage.sprite = gameOver.loseIcon;
    ui::Text& title = PlacedLabel(world, panel, "Title", {0.5f, 1.0f}, {10.0f, -17.0f}, {140.0f, 20.0f},
                                  engine::text::FontLibrary::Heading16);
    title.color = KitStyle::Gold;
    gameOver.victoryText = title;
    gameOver.placementText = PlacedLabel(world, panel, "Placement", {0.5f, 1.0f}, {0.0f, -34.0f}, {200.0f, 10.0f});
    ui::Text& cause = PlacedLabel(world, panel, "KilledBy", {0.5f, 1.0f}, {0.0f, -45.0f}, {200.0f, 10.0f});
    cause.color = KitStyle::MutedText;
    // Markup inside this line is read as formatting and not shown as plain characters.
    cause.richText = true;
    gameOver.killedByText = cause;

    // The index sets the row's height on the panel, so the numbers must stay distinct. Six rows
    // are the limit of this layout: a seventh would land at 26 - 66 = -40 and run into the
    // companion row at -46.
    gameOver.killsValue = StatRow(world, panel, "KILLS", 0);
    gameOver.monstersValue = StatRow(world, panel, "MONSTERS", 1);
    gameOver.damageValue = StatRow(world, panel, "DAMAGE", 2);
    gameOver.timeValue = StatRow(world, panel, "TIME", 3);
    gameOver.levelValue = StatRow(world, panel, "LEVEL", 4);
    gameOver.goldValue = StatRow(world, panel, "GOLD", 5);
    gameOver.goldValue->color = KitStyle::Gold;

    engine::Object& petRow = world.CreateObject("Companion", &panel);
    ui::RectOf(petRow).Place({0.5f, 0.5f}, {0.0f, -46.0f}, {144.0f, 12.0f});
    engine::Object& petIcon = world.CreateObject("Icon", &petRow);
    ui::RectOf(petIcon).Place({0.0f, 0.5f}, {6.0f, 0.0f}, {12.0f, 12.0f});
    gameOver.petIcon = petIcon.Add<ui::Image>();
    gameOver.petText = PlacedLabel(world, petRow, "Name", {0.5f, 0.5f}, {8.0f, 0.0f}, {128.0f, 12.0f});
    gameOver.petRow = petRow;
    // Starts switched off, so the empty icon and name stay out of sight until there is a companion
    // to show.
    petRow.SetActive(false);

    // The two buttons sit 76 units apart and are 64 wide, which leaves a gap of 12 between them.
    // Widening ButtonSize beyond 76 would make them overlap.
    gameOver.spectateButton = PanelButton(world, panel, "SpectateButton", "SPECTATE", {0.5f, 0.0f}, {-38.0f, 16.0f},
                                          ButtonSize, "ui_btn_dark", DarkFallback);
    gameOver.lobbyButton = PanelButton(world, panel, "LobbyButton", "LOBBY", {0.5f, 0.0f}, {38.0f, 16.0f}, ButtonSize,
                                       "ui_btn_green", GreenFallback);
    // Comes last, when the panel and all the handles set above are in place.
    gameOver.ForceHide();
    return gameOver;
}

}  // namespace

// On a headless World the result holds null pointers throughout, so callers must check them before
// use.
MatchScreenObjects MatchScreensBuilder::Build(engine::World& world) {
    if (world.app.IsHeadless()) return {};
    MatchScreenObjects screens;
    screens.fader = &BuildFader(world);
    screens.gameOver = &BuildGameOver(world);
    // Must come before the two checks below, which read the HUD's pointers. Those default to null,
    // so a part the HUD did not build is left out of the list.
    screens.hud = MatchHudBuilder::Build(world);
    // The end screen covers the middle of the screen: the zone timer and the experience bar make way.
    if (screens.hud.zoneTimer) screens.gameOver->hideWhileVisible.emplace_back(&screens.hud.zoneTimer->GetObject());
    if (screens.hud.expBar) screens.gameOver->hideWhileVisible.emplace_back(&screens.hud.expBar->GetObject());
    MatchAtmosphere::Boot(world);
    return screens;
}

}  // namespace game
