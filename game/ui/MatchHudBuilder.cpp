/*
 * Builds the in-match HUD from code: helpers create an object, place its rectangle, add pictures
 * and texts, and hand those parts to the component that drives them. Build runs the builders in
 * order and returns plain pointers to the results. The zone timer, kill counter, health bar and
 * experience bar hang under the hub's match menu when it exists, otherwise on the HUD canvas.
 * Player data arrives later: binders registered with the hub receive the player and reach their
 * widgets through handles. Three widgets are assembled inside a world.Build callback because their
 * components need their parts when they wake.
 */
#include "game/ui/MatchHudBuilder.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/text/FontLibrary.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/CanvasGroup.hpp"
#include "engine/ui/CanvasScaler.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/LayoutElement.hpp"
#include "engine/ui/RawImage.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"

#include "game/ui/KitAssets.hpp"
#include "game/combat/Health.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/player/Player.hpp"
#include "game/player/PlayerStats.hpp"
#include "game/ui/KitStyle.hpp"
#include "game/ui/UIExpBar.hpp"
#include "game/ui/UIHealthBar.hpp"
#include "game/ui/UIInventoryPage.hpp"
#include "game/ui/UIManager.hpp"
#include "game/ui/UIKillCounter.hpp"
#include "game/ui/UIMatchCountdown.hpp"
#include "game/ui/UIMinimap.hpp"
#include "game/ui/UIPickupFeed.hpp"
#include "game/ui/UIPing.hpp"
#include "game/ui/UIPlayerPlate.hpp"
#include "game/ui/UISkillPanel.hpp"
#include "game/ui/UISpectatorBar.hpp"
#include "game/ui/UIStatsPanel.hpp"
#include "game/ui/UITabController.hpp"
#include "game/ui/UIZoneTimer.hpp"
#include "game/ui/UIZoneWarning.hpp"

#include <functional>
#include <string>
#include <string_view>

namespace game {
namespace {

namespace ui = engine::ui;

const engine::Color ShadowColor = KitStyle::DarkText.WithAlpha(0.85f);
constexpr engine::Color ErrorRed{224.0f / 255.0f, 90.0f / 255.0f, 72.0f / 255.0f, 1.0f};
// Handed to the kit style together with the panel sprite, as the colour for its fallback.
const engine::Color PanelFallback = KitStyle::PanelFallback.WithAlpha(0.9f);
constexpr engine::Color DarkFallback{0.12f, 0.1f, 0.14f, 0.95f};
constexpr engine::Vec2 BarButtonSize{40.0f, 16.0f};
constexpr engine::Vec2 ArrowButtonSize{16.0f, 16.0f};

// Makes a root object without a parent; the sorting order places it among the other canvases. The
// zone warning repeats these steps by hand because its canvas has to be added inside a build
// callback.
engine::Object& Canvas(engine::World& world, const std::string& name, int order) {
    engine::Object& object = world.CreateObject(name);
    auto& canvas = object.Add<ui::Canvas>();
    canvas.sortingOrder = order;
    canvas.isPixelPerfect = true;
    object.Add<ui::CanvasScaler>();  // 640 × 360, matching the width
    return object;
}

// The text stretches over its parent, so callers set the size of the parent and not of the text.
// It is returned by reference so that callers can override the colour, alignment or wrapping set
// here.
ui::Text& TextIn(engine::World& world, engine::Object& parent, const std::string& name, std::string_view font) {
    engine::Object& object = world.CreateObject(name, &parent);
    ui::RectOf(object).Stretch();
    auto& text = object.Add<ui::Text>();
    text.font = KitAssets::Font(world, font);
    text.color = KitStyle::LightText;
    text.horizontalAlignment = engine::text::HorizontalAlignment::Center;
    text.verticalAlignment = engine::text::VerticalAlignment::Middle;
    // Keeps the label from taking pointer hits meant for the button beneath it.
    text.raycastTarget = false;
    return text;
}

// Positions count from the centre of the parent. No click listener is added here: the caller gets
// the button back and stores it in the spectator bar's fields.
ui::Button& BarButton(engine::World& world, engine::Object& parent, const std::string& name, const std::string& label,
                      engine::Vec2 position, engine::Vec2 size) {
    engine::Object& object = world.CreateObject(name, &parent);
    ui::RectOf(object).Place({0.5f, 0.5f}, position, size);
    auto& image = object.Add<ui::Image>();
    auto& button = object.Add<ui::Button>();
    KitStyle::ApplyButton(world, button, image, "ui_btn_dark", DarkFallback);
    TextIn(world, object, "Label", engine::text::FontLibrary::Bold8).text = label;
    return button;
}

UIZoneWarning& BuildZoneWarning(engine::World& world) {
    // Filled by the callback through a reference and dereferenced after it, so the callback has to
    // run before world.Build returns.
    UIZoneWarning* built = nullptr;
    // Built before it wakes: the warning takes its rim and banner when it wakes.
    world.Build("ZoneWarning", [&world, &built](engine::Object& object) {
        auto& canvas = object.Add<ui::Canvas>();
        canvas.sortingOrder = MatchHudBuilder::VignetteSortingOrder;
        canvas.isPixelPerfect = true;
        object.Add<ui::CanvasScaler>();
        engine::Object& rim = world.CreateObject("Vignette", &object);
        // The rim covers the whole canvas, while the banner below has a fixed size and hangs from
        // the top edge.
        ui::RectOf(rim).Stretch();
        auto& image = rim.Add<ui::Image>();
        engine::Object& banner = world.CreateObject("Banner", &object);
        ui::RectOf(banner).Place({0.5f, 1.0f}, {0.0f, -58.0f}, {168.0f, 20.0f});
        KitStyle::ApplyPicture(banner.Add<ui::Image>(), KitAssets::Sprite(world, "ui_panel"), PanelFallback);
        ui::Text& text = TextIn(world, banner, "Text", engine::text::FontLibrary::Bold8);
        text.text = "OUTSIDE THE ZONE!";
        text.color = ErrorRed;
        // The component's three parts are assigned before the callback ends, which is what makes
        // them available when it wakes.
        built = &object.Add<UIZoneWarning>();
        built->vignette = image;
        built->banner = banner;
        built->bannerText = text;
    });
    return *built;
}

// Under the hub's match menu when there is one, so that it shows only in a match.
UIZoneTimer& BuildZoneTimer(engine::World& world, engine::Object& hud) {
    const UIManager* hub = UIManager::Instance(world);
    engine::Object* menu = hub ? hub->matchMenu.Get() : nullptr;
    engine::Object& box = world.CreateObject("ZoneTimer", menu ? menu : &hud);
    // The same box needs two placements: 9 down from the menu's bottom edge, or 36 down from the
    // top edge of the whole canvas when there is no menu to hang from.
    if (menu) {
        ui::RectOf(box).Place({0.5f, 0.0f}, {0.0f, -9.0f}, {44.0f, 14.0f});
    } else {
        ui::RectOf(box).Place({0.5f, 1.0f}, {0.0f, -36.0f}, {44.0f, 14.0f});
    }
    KitStyle::ApplyPicture(box.Add<ui::Image>(), KitAssets::Sprite(world, "ui_panel"), PanelFallback);
    auto& timer = box.Add<UIZoneTimer>();
    timer.timerText = TextIn(world, box, "Text", engine::text::FontLibrary::Bold8);
    // The starting text comes from the timer's own constant, so the wording is kept in one place.
    timer.timerText->text = UIZoneTimer::NoZoneText;
    return timer;
}

// The component sits on a holder without size, and what is seen sits on a child. Switching off the
// child hides the countdown while the holder and its component stay active.
UIMatchCountdown& BuildCountdown(engine::World& world, engine::Object& hud) {
    engine::Object& holder = world.CreateObject("Countdown", &hud);
    ui::RectOf(holder).Place({0.5f, 0.5f}, {0.0f, 40.0f}, {0.0f, 0.0f});
    auto& countdown = holder.Add<UIMatchCountdown>();
    engine::Object& visual = world.CreateObject("Visual", &holder);
    ui::RectOf(visual).Place({0.5f, 0.5f}, {0.0f, 0.0f}, {64.0f, 20.0f});
    engine::Object& shadowHolder = world.CreateObject("Shadow", &visual);
    // Both corners move by the same amount, so the shadow keeps the label's size and lies one unit
    // right of and one below it.
    ui::RectOf(shadowHolder).Stretch({1.0f, -1.0f}, {1.0f, -1.0f});
    ui::Text& shadow = TextIn(world, shadowHolder, "Text", engine::text::FontLibrary::Heading16);
    shadow.color = ShadowColor;
    ui::Text& text = TextIn(world, visual, "Label", engine::text::FontLibrary::Heading16);
    countdown.visual = visual;
    countdown.text = text;
    countdown.shadow = shadow;
    // Hidden from the start; only the visual is switched off, not the holder that carries the
    // component.
    visual.SetActive(false);
    return countdown;
}

// Has a canvas of its own, so its sorting order is independent of the main HUD canvas. The
// component goes on the canvas object and the visible bar is a child of it.
UISpectatorBar& BuildSpectatorBar(engine::World& world) {
    engine::Object& canvas = Canvas(world, "SpectatorBar", MatchHudBuilder::SpectatorSortingOrder);
    auto& bar = canvas.Add<UISpectatorBar>();
    engine::Object& visual = world.CreateObject("Bar", &canvas);
    // The width has to hold the outer buttons: each is 40 + 8 = 48 wide and centred 108 from the
    // middle, so it reaches 108 + 24 = 132 of the 136 available on its side.
    ui::RectOf(visual).Place({0.5f, 0.0f}, {0.0f, 18.0f}, {272.0f, 24.0f});
    KitStyle::ApplyPicture(visual.Add<ui::Image>(), KitAssets::Sprite(world, "ui_panel"), PanelFallback);
    bar.visual = visual;
    bar.prevButton = BarButton(world, visual, "Prev", "<", {-62.0f, 0.0f}, ArrowButtonSize);
    engine::Object& name = world.CreateObject("TargetName", &visual);
    // Its width derives from the bar's own minimum name width, less 20, so a change to that
    // constant carries over here.
    ui::RectOf(name).Place({0.5f, 0.5f}, {0.0f, 0.0f}, {UISpectatorBar::NameMinWidth - 20.0f, 16.0f});
    name.Add<ui::LayoutElement>();
    ui::Text& nameText = TextIn(world, name, "Text", engine::text::FontLibrary::Bold8);
    bar.targetName = nameText;
    // The arrows stand at 62 on either side. With a width of 16 they end at 70, which leaves 14
    // before the outer buttons begin at 84.
    bar.nextButton = BarButton(world, visual, "Next", ">", {62.0f, 0.0f}, ArrowButtonSize);
    bar.resultsButton = BarButton(world, visual, "Results", "RESULTS", {-108.0f, 0.0f}, BarButtonSize + engine::Vec2{8.0f, 0.0f});
    bar.lobbyButton = BarButton(world, visual, "Lobby", "LOBBY", {108.0f, 0.0f}, BarButtonSize + engine::Vec2{8.0f, 0.0f});
    return bar;
}

// ---- Minimap ----

constexpr engine::Color MapGround{46.0f / 255.0f, 66.0f / 255.0f, 44.0f / 255.0f, 0.85f};
// Side of the square map. The frame around it is 4 larger, 76, which leaves a border of 2 on each
// side because the map is centred in it.
constexpr float MapSide = 72.0f;

// Drawn from characters, one for each pixel, with the colours looked up by letter. The picture is
// 3 by 3, the same as the size given to its marker in BuildMinimap; change both together, or the
// pixels are stretched.
engine::SpritePtr PlayerMarkerSprite() {
    return engine::SpriteFromRows({".O.", "OWO", ".O."}, {{'O', {30, 21, 18, 255}}, {'W', {255, 255, 255, 255}}},
                                  "MinimapPlayer");
}

// Five columns by four rows, matching the 5 by 4 size of the chest marker in BuildMinimap.
engine::SpritePtr GiantChestMarkerSprite() {
    return engine::SpriteFromRows({"OOOOO", "OYGYO", "OOOOO", "OYYYO"},
                                  {{'O', {30, 21, 18, 255}}, {'Y', {242, 196, 90, 255}}, {'G', {255, 240, 180, 255}}},
                                  "MinimapChest");
}

// Makes an empty picture at the centre of its parent; the caller supplies the sprite. Pointer hits
// are off, so a marker does not block what lies beneath it.
ui::Image& MapPicture(engine::World& world, engine::Object& parent, const std::string& name, engine::Vec2 size) {
    engine::Object& object = world.CreateObject(name, &parent);
    ui::RectOf(object).Place({0.5f, 0.5f}, {}, size);
    auto& image = object.Add<ui::Image>();
    image.raycastTarget = false;
    return image;
}

// Built before it wakes: the minimap hides its root and takes pointer hits off it when it wakes.
UIMinimap& BuildMinimap(engine::World& world, engine::Object& hud) {
    // Set inside the callback, as in BuildZoneWarning, and valid once world.Build has returned.
    UIMinimap* built = nullptr;
    world.Build("Minimap", [&](engine::Object& holder) {
        ui::RectOf(holder).Stretch();
        engine::Object& root = world.CreateObject("Visual", &holder);
        // Hangs from the top right corner, 6 in from the side and 30 down.
        ui::RectOf(root).Place({1.0f, 1.0f}, {-6.0f, -30.0f}, {MapSide + 4.0f, MapSide + 4.0f});
        KitStyle::ApplyPicture(root.Add<ui::Image>(), KitAssets::Sprite(world, "ui_panel"), PanelFallback);
        engine::Object& area = world.CreateObject("Map", &root);
        ui::RectOf(area).Place({0.5f, 0.5f}, {}, {MapSide, MapSide});
        auto& ground = area.Add<ui::Image>();
        ground.color = MapGround;
        ground.raycastTarget = false;
        // The overlay and both markers are children of the map area and not of the frame, so their
        // positions are relative to the map itself.
        engine::Object& rings = world.CreateObject("Overlay", &area);
        ui::RectOf(rings).Stretch();
        auto& overlay = rings.Add<ui::RawImage>();
        overlay.raycastTarget = false;
        ui::Image& chest = MapPicture(world, area, "GiantChestMarker", {5.0f, 4.0f});
        chest.sprite = GiantChestMarkerSprite();
        ui::Image& player = MapPicture(world, area, "PlayerMarker", {3.0f, 3.0f});
        player.sprite = PlayerMarkerSprite();
        built = &holder.Add<UIMinimap>();
        // The root, map, overlay and markers must be set before the callback ends, because the
        // component works on its root as it wakes.
        built->visual = root;
        built->map = ui::RectOf(area);
        built->overlay = overlay;
        built->playerMarker = ui::RectOf(player.GetObject());
        // The chest marker is handed over as an image, the player marker only as a rectangle.
        built->chestMarker = chest;
    }, {}, &hud);
    return *built;
}

// ---- Experience bar, stats tab and the bag page's tabs ----

constexpr engine::Color SuccessGreen{124.0f / 255.0f, 208.0f / 255.0f, 90.0f / 255.0f, 1.0f};
const engine::Color BarBack = KitStyle::InsetFallback.WithAlpha(0.9f);
// Distance from one stats row to the next as well as the height of a row, so rows touch without
// overlapping.
constexpr float StatRowHeight = 12.0f;
// One less than the row height, so that tiles in neighbouring rows do not touch.
constexpr float TileSize = 11.0f;

// Five by five pixels, the size of the icon in BuildTile. The colour is a parameter because the
// tile needs the same shape in a normal and a hover version.
engine::SpritePtr PlusSprite(const char* name, engine::Color32 colour) {
    return engine::SpriteFromRows({"..O..", "..O..", "OOOOO", "..O..", "..O.."}, {{'O', colour}}, name);
}

// Starts as an empty level 1 bar; the real values come when the hub runs the binder set in
// BindExpBar.
UIExpBar& BuildExpBar(engine::World& world, engine::Object& parent) {
    engine::Object& bar = world.CreateObject("ExpBar", &parent);
    ui::RectOf(bar).Place({0.5f, 0.0f}, {0.0f, -26.0f}, {80.0f, 9.0f});
    bar.Add<ui::Image>().color = BarBack;
    engine::Object& fill = world.CreateObject("Fill", &bar);
    // Insets the fill by 1 on each side: in the 80 by 9 bar it is 78 by 7, and the background
    // shows as a thin frame.
    ui::RectOf(fill).Stretch({1.0f, 1.0f}, {-1.0f, -1.0f});
    auto& fillImage = fill.Add<ui::Image>();
    // A filled image shows a share of itself given by fillAmount, so progress changes without
    // resizing the rectangle.
    fillImage.type = ui::Image::Type::Filled;
    fillImage.color = SuccessGreen;
    fillImage.fillAmount = 0.0f;
    fillImage.raycastTarget = false;
    auto& expBar = bar.Add<UIExpBar>();
    expBar.fillImage = fillImage;
    expBar.expText = TextIn(world, bar, "Text", engine::text::FontLibrary::Regular8);
    expBar.expText->text = "Lv 1";
    return expBar;
}

/// A fill with a lit top row and a shaded bottom row: light, main and shade colour.
struct HealthShades {
    engine::Color32 light;
    engine::Color32 main;
    engine::Color32 shade;
};
// Green, yellow and red sets. BuildHealthBar turns each into a sprite and gives the bar all three.
constexpr HealthShades HighHealth{{150, 236, 150, 255}, {95, 216, 106, 255}, {52, 150, 70, 255}};
constexpr HealthShades MidHealth{{255, 226, 140, 255}, {242, 196, 90, 255}, {184, 134, 46, 255}};
constexpr HealthShades LowHealth{{255, 150, 130, 255}, {224, 90, 72, 255}, {150, 48, 40, 255}};

// Each row has a single colour along its length, so stretching the picture sideways or cutting it
// off at the fill amount leaves the light and shaded edges intact.
engine::SpritePtr FillSprite(const char* name, const HealthShades& shades) {
    return engine::SpriteFromRows({"LLLLLLLL", "MMMMMMMM", "MMMMMMMM", "SSSSSSSS"},
                                  {{'L', shades.light}, {'M', shades.main}, {'S', shades.shade}}, name);
}

// Between the zone timer and the experience bar under the match menu, so that it shows only in a
// match.
UIHealthBar& BuildHealthBar(engine::World& world, engine::Object& parent) {
    engine::Object& bar = world.CreateObject("HealthBar", &parent);
    // Uses the same anchor and size as the experience bar, which sits 11 lower; at a height of 9
    // that leaves a gap of 2 between them.
    ui::RectOf(bar).Place({0.5f, 0.0f}, {0.0f, -15.0f}, {80.0f, 9.0f});
    bar.Add<ui::Image>().color = BarBack;
    engine::Object& fill = world.CreateObject("Fill", &bar);
    ui::RectOf(fill).Stretch({1.0f, 1.0f}, {-1.0f, -1.0f});
    auto& fillImage = fill.Add<ui::Image>();
    fillImage.type = ui::Image::Type::Filled;
    fillImage.raycastTarget = false;
    auto& healthBar = bar.Add<UIHealthBar>();
    healthBar.fillImage = fillImage;
    healthBar.highFill = FillSprite("hud_health_high", HighHealth);
    healthBar.midFill = FillSprite("hud_health_mid", MidHealth);
    healthBar.lowFill = FillSprite("hud_health_low", LowHealth);
    // Gives the fill a picture before a player is bound. This must follow the creation of
    // highFill, which it shares.
    fillImage.sprite = healthBar.highFill;
    healthBar.healthText = TextIn(world, bar, "Text", engine::text::FontLibrary::Regular8);
    return healthBar;
}

// Builds the square at the right end of a stats row. The panel receives both looks of its
// background and of its plus sign, and the skill it stands for; the normal plus is shown first.
UISkillPanel& BuildTile(engine::World& world, engine::Object& row, UISkillPanel::SkillType skill) {
    engine::Object& tile = world.CreateObject("Tile", &row);
    ui::RectOf(tile).Place({1.0f, 0.5f}, {-1.0f, 0.0f}, {TileSize, TileSize});
    auto& background = tile.Add<ui::Image>();
    auto& panel = tile.Add<UISkillPanel>();
    panel.skillType = skill;
    panel.background = background;
    panel.normalSprite = KitAssets::Sprite(world, "ui_btn_dark_normal");
    panel.hoverSprite = KitAssets::Sprite(world, "ui_btn_dark_hover");
    engine::Object& plus = world.CreateObject("Plus", &tile);
    ui::RectOf(plus).Place({0.5f, 0.5f}, {0.0f, 0.0f}, {5.0f, 5.0f});
    auto& plusImage = plus.Add<ui::Image>();
    // The plus lies over the tile, so it gives up pointer hits and leaves them to the background.
    plusImage.raycastTarget = false;
    panel.plusIcon = plus;
    panel.plusImage = plusImage;
    panel.plusNormal = PlusSprite("skill_plus", {124, 208, 90, 255});
    panel.plusHover = PlusSprite("skill_plus_hover", {242, 196, 90, 255});
    plusImage.sprite = panel.plusNormal;
    return panel;
}

// Builds one row of caption and value and returns a handle to the value text, the part that
// changes. A null tile pointer means a row without an upgrade tile, and the skill is then ignored;
// otherwise the new tile is written through the pointer.
engine::Handle<ui::Text> StatLine(engine::World& world, engine::Object& panel, const std::string& caption, int index,
                                  engine::Handle<UISkillPanel>* tile, UISkillPanel::SkillType skill) {
    engine::Object& row = world.CreateObject(caption, &panel);
    // Rows count down from the top after a margin of 4: index 3 gives -4 - 12 * 3 = -40.
    ui::RectOf(row).Place({0.5f, 1.0f}, {0.0f, -4.0f - StatRowHeight * static_cast<float>(index)}, {96.0f, StatRowHeight});
    engine::Object& name = world.CreateObject("Caption", &row);
    ui::RectOf(name).Place({0.0f, 0.5f}, {0.0f, 0.0f}, {48.0f, StatRowHeight});
    ui::Text& nameText = TextIn(world, name, "Text", engine::text::FontLibrary::Regular8);
    // Keeps the caption on one line, since the row has no height for a second.
    nameText.enableWordWrapping = false;
    nameText.text = caption;
    nameText.color = KitStyle::MutedText;
    nameText.horizontalAlignment = engine::text::HorizontalAlignment::Left;
    engine::Object& value = world.CreateObject("Value", &row);
    ui::RectOf(value).Place({0.0f, 0.5f}, {44.0f, 0.0f}, {36.0f, StatRowHeight});
    ui::Text& valueText = TextIn(world, value, "Text", engine::text::FontLibrary::Bold8);
    // Values line up at their right edge, so numbers of different lengths stay in a column.
    valueText.horizontalAlignment = engine::text::HorizontalAlignment::Right;
    if (tile) *tile = BuildTile(world, row, skill);
    return valueText;
}

UIStatsPanel& BuildStatsPanel(engine::World& world, engine::Object& window) {
    engine::Object& object = world.CreateObject("Stats", &window);
    ui::RectOf(object).Stretch({4.0f, 4.0f}, {-4.0f, -4.0f});
    auto& stats = object.Add<UIStatsPanel>();
    using Skill = UISkillPanel::SkillType;
    // Level and points pass no tile, so the skill given for them has no effect. The index fixes
    // the place of each row; a new row needs the next free index.
    stats.textLevel = StatLine(world, object, "LEVEL", 0, nullptr, Skill::Attack);
    stats.textAtk = StatLine(world, object, "ATTACK", 1, &stats.attackPanel, Skill::Attack);
    stats.textDef = StatLine(world, object, "DEFENSE", 2, &stats.defensePanel, Skill::Defense);
    stats.textSpeed = StatLine(world, object, "SPEED", 3, &stats.speedPanel, Skill::Speed);
    stats.textCrit = StatLine(world, object, "CRIT", 4, &stats.critPanel, Skill::Crit);
    stats.textTech = StatLine(world, object, "TECH", 5, &stats.techPanel, Skill::Tech);
    stats.textPoints = StatLine(world, object, "POINTS", 6, nullptr, Skill::Attack);
    stats.textPoints->color = KitStyle::Gold;
    // Starts hidden, leaving the window to the backpack until the stats tab is chosen.
    object.SetActive(false);
    return stats;
}

// Hangs the tab on the window's top edge. It returns the image and not the button, because the tab
// controller keeps the images and the click is already wired here.
ui::Image& TabButton(engine::World& world, engine::Object& window, const std::string& name, const std::string& label,
                     float x, std::function<void()> onClick) {
    engine::Object& object = world.CreateObject(name, &window);
    ui::RectOf(object).Place({0.5f, 1.0f}, {x, 12.0f}, {50.0f, 12.0f});
    auto& image = object.Add<ui::Image>();
    auto& button = object.Add<ui::Button>();
    KitStyle::ApplyButton(world, button, image, "ui_btn_dark", DarkFallback);
    // The callback was taken by value, so it can be moved into the listener without another copy.
    button.onClick.AddListener(std::move(onClick));
    TextIn(world, object, "Label", engine::text::FontLibrary::Bold8).text = label;
    return image;
}

// The hub binds the tab, the tiles and the bar to the local player; the tabs start in the lobby.
void BuildBagTabs(engine::World& world, UIManager& hub, MatchHudObjects& hud) {
    engine::Object* window = hub.inventoryUI.Get();
    const auto* page = window ? window->Get<UIInventoryPage>() : nullptr;
    // Without a window, an inventory page on it or its backpack panel there is nothing to switch
    // between. The return comes before anything is created, and the HUD's stats and tabs entries
    // are left as they were.
    if (!page || !page->BPPanel) return;
    UIStatsPanel& stats = BuildStatsPanel(world, *window);
    auto& tabs = window->Add<UITabController>();
    tabs.backpackPanel = page->BPPanel;
    tabs.statsPanel = stats;
    // The click callbacks and the binder below may run long after this function, so they capture a
    // handle and test it; once the controller is gone they do nothing.
    const engine::Handle<UITabController> handle = tabs;
    // The tabs are 50 wide and centred 28 left and right of the middle, so their inner edges are
    // at -3 and 3, a gap of 6.
    tabs.backpackButtonImage = TabButton(world, *window, "BackpackTab", "BAG", -28.0f, [handle] {
        if (UITabController* bound = handle.Get()) bound->ShowBackpack();
    });
    tabs.statsButtonImage = TabButton(world, *window, "StatsTab", "STATS", 28.0f, [handle] {
        if (UITabController* bound = handle.Get()) bound->ShowStats();
    });
    // Hides the button along with its label, to match the lobby state in which the tabs start.
    tabs.statsButtonImage->GetObject().SetActive(false);
    hud.stats = &stats;
    hud.tabs = &tabs;
    const engine::Handle<UIStatsPanel> statsHandle = stats;
    // Runs when the hub binds a player, and points the panel at the stats component of that
    // player's object.
    hub.SetBinder(UIManager::BindStep::Stats, [statsHandle](Player& player) {
        if (UIStatsPanel* bound = statsHandle.Get()) bound->Initialize(player.GetObject().Get<PlayerStats>());
    });
    hub.SetBinder(UIManager::BindStep::Tabs, [handle](Player& player) {
        UITabController* bound = handle.Get();
        const auto* record = player.GetObject().Get<LobbyPlayer>();
        if (!bound) return;
        // A player without a lobby record is treated like one in the lobby.
        if (record && record->IsInMatch()) {
            bound->SetMatchState();
        } else {
            bound->SetLobbyState();
        }
    });
}

// Registers the step and binds nothing yet. The handle makes a later call harmless when the bar no
// longer exists.
void BindHealthBar(UIManager& hub, UIHealthBar& bar) {
    const engine::Handle<UIHealthBar> handle = bar;
    hub.SetBinder(UIManager::BindStep::HealthBar, [handle](Player& player) {
        if (UIHealthBar* bound = handle.Get()) bound->Bind(player.Health());
    });
}

// Works like BindHealthBar, but looks the stats up on the player's object at each bind, so a new
// player brings its own.
void BindExpBar(UIManager& hub, UIExpBar& bar) {
    const engine::Handle<UIExpBar> handle = bar;
    hub.SetBinder(UIManager::BindStep::ExpBar, [handle](Player& player) {
        if (UIExpBar* bound = handle.Get()) bound->Bind(player.GetObject().Get<PlayerStats>());
    });
}

// ---- Player plate, kill counter, ping and pickup feed ----

constexpr engine::Vec2 PlateSize{92.0f, 24.0f};

// Seven columns by six rows, the size of the icon in BuildKillCounter. The dark pixels inside the
// light area form the eyes and teeth.
engine::SpritePtr SkullSprite() {
    return engine::SpriteFromRows({".OOOOO.", "OWWWWWO", "OWOWOWO", "OWWWWWO", ".OWOWO.", "..OOO.."},
                                  {{'O', {30, 21, 18, 255}}, {'W', {236, 227, 207, 255}}}, "KillSkull");
}

// Differs from TextIn in that the text has its own anchor, position and size, and does not wrap.
// The horizontal alignment is left at its default, so callers that need the right edge set it
// themselves.
ui::Text& LineIn(engine::World& world, engine::Object& parent, const std::string& name, std::string_view font,
                 engine::Vec2 anchor, engine::Vec2 position, engine::Vec2 size) {
    engine::Object& object = world.CreateObject(name, &parent);
    ui::RectOf(object).Place(anchor, position, size);
    auto& text = object.Add<ui::Text>();
    text.font = KitAssets::Font(world, font);
    text.color = KitStyle::LightText;
    text.enableWordWrapping = false;
    text.verticalAlignment = engine::text::VerticalAlignment::Middle;
    text.raycastTarget = false;
    return text;
}

UIPlayerPlate& BuildPlayerPlate(engine::World& world, engine::Object& hud) {
    engine::Object& plate = world.CreateObject("PlayerPlate", &hud);
    ui::RectOf(plate).Place({0.0f, 1.0f}, {6.0f, -6.0f}, PlateSize);
    KitStyle::ApplyPicture(plate.Add<ui::Image>(), KitAssets::Sprite(world, "ui_panel"), PanelFallback);
    // The plate is display only, so pointer hits pass through to what is behind it.
    plate.Get<ui::Image>()->raycastTarget = false;
    auto& shown = plate.Add<UIPlayerPlate>();
    // The group sits on the plate object itself and therefore covers its picture and both lines
    // together.
    shown.matchOnly = plate.Add<ui::CanvasGroup>();
    // 82 is the plate's width of 92 less a margin of 5 on each side.
    shown.nameText = LineIn(world, plate, "Name", engine::text::FontLibrary::Bold8, {0.0f, 1.0f}, {5.0f, -2.0f}, {82.0f, 11.0f});
    shown.nameText->color = KitStyle::Gold;
    shown.levelText = LineIn(world, plate, "Level", engine::text::FontLibrary::Regular8, {0.0f, 0.0f}, {5.0f, 2.0f}, {82.0f, 10.0f});
    return shown;
}

// Beside the hub's match menu, so that it shows only in a match.
UIKillCounter& BuildKillCounter(engine::World& world, engine::Object& hud) {
    const UIManager* hub = UIManager::Instance(world);
    engine::Object* menu = hub ? hub->matchMenu.Get() : nullptr;
    engine::Object& box = world.CreateObject("KillCounter", menu ? menu : &hud);
    if (menu) {
        ui::RectOf(box).Place({1.0f, 0.5f}, {4.0f, 0.0f}, {30.0f, 18.0f});
        // Moves the pivot to the box's left edge while the anchor stays on the menu's right edge,
        // so the box begins 4 beyond the menu and extends away from it.
        ui::RectOf(box).SetPivot({0.0f, 0.5f});
        // Set again after the pivot, so that the offset of 4 is measured from the new pivot.
        ui::RectOf(box).SetAnchoredPosition({4.0f, 0.0f});
    } else {
        ui::RectOf(box).Place({0.5f, 1.0f}, {40.0f, -6.0f}, {30.0f, 18.0f});
    }
    KitStyle::ApplyPicture(box.Add<ui::Image>(), KitAssets::Sprite(world, "ui_panel"), PanelFallback);
    box.Get<ui::Image>()->raycastTarget = false;
    engine::Object& icon = world.CreateObject("Icon", &box);
    ui::RectOf(icon).Place({0.0f, 0.5f}, {5.0f, 0.0f}, {7.0f, 6.0f});
    auto& skull = icon.Add<ui::Image>();
    skull.sprite = SkullSprite();
    skull.raycastTarget = false;
    auto& counter = box.Add<UIKillCounter>();
    counter.text = LineIn(world, box, "Value", engine::text::FontLibrary::Bold8, {1.0f, 0.5f}, {-4.0f, 0.0f}, {16.0f, 12.0f});
    // Keeps the last digit in place as the count grows; further digits extend to the left towards
    // the skull.
    counter.text->horizontalAlignment = engine::text::HorizontalAlignment::Right;
    return counter;
}

// Sits in the bottom right corner, with the text aligned right so that its end stays put when the
// number of digits changes.
UIPing& BuildPing(engine::World& world, engine::Object& hud) {
    engine::Object& holder = world.CreateObject("Ping", &hud);
    ui::RectOf(holder).Place({1.0f, 0.0f}, {-6.0f, 4.0f}, {70.0f, 10.0f});
    auto& ping = holder.Add<UIPing>();
    ui::Text& text = LineIn(world, holder, "Text", engine::text::FontLibrary::Regular8, {0.5f, 0.5f}, {}, {70.0f, 10.0f});
    text.horizontalAlignment = engine::text::HorizontalAlignment::Right;
    text.color = KitStyle::MutedText;
    ping.pingText = text;
    return ping;
}

}  // namespace

MatchHudObjects MatchHudBuilder::Build(engine::World& world) {
    // A headless process has no screen, so it gets an empty result; callers must expect unset
    // pointers there.
    if (world.app.IsHeadless()) return {};
    MatchHudObjects hud;
    hud.zoneWarning = &BuildZoneWarning(world);
    // Has to exist before the widgets below, which take it as parent or as a fallback for the
    // match menu. The zone warning and the spectator bar bring their own canvases.
    engine::Object& canvas = Canvas(world, "MatchHud", HudSortingOrder);
    hud.zoneTimer = &BuildZoneTimer(world, canvas);
    hud.countdown = &BuildCountdown(world, canvas);
    hud.spectatorBar = &BuildSpectatorBar(world);
    hud.minimap = &BuildMinimap(world, canvas);
    hud.plate = &BuildPlayerPlate(world, canvas);
    hud.killCounter = &BuildKillCounter(world, canvas);
    hud.ping = &BuildPing(world, canvas);
    hud.pickupFeed = &BuildPickupFeed(world, canvas);
    UIManager* hub = UIManager::Instance(world);
    // The hub and its menu can be missing separately. With a hub but no menu, the bars go on the
    // canvas and are still bound.
    engine::Object* menu = hub ? hub->matchMenu.Get() : nullptr;
    hud.healthBar = &BuildHealthBar(world, menu ? *menu : canvas);
    hud.expBar = &BuildExpBar(world, menu ? *menu : canvas);
    // Binding needs both bars to exist, hence its place after them. Without a hub the bars are
    // still built, but no binder is registered and the bag tabs are left out.
    if (hub) {
        BindHealthBar(*hub, *hud.healthBar);
        BindExpBar(*hub, *hud.expBar);
        // Takes the result struct as well, because it fills in the stats and tabs entries itself.
        BuildBagTabs(world, *hub, hud);
    }
    return hud;
}

// Built before it wakes: the feed hides its line template when it wakes.
UIPickupFeed& MatchHudBuilder::BuildPickupFeed(engine::World& world, engine::Object& hud) {
    // Follows the same pattern as the minimap: the callback assigns it, and it is read once
    // world.Build has returned.
    UIPickupFeed* built = nullptr;
    world.Build("PickupFeed", [&](engine::Object& object) {
        ui::RectOf(object).Stretch();
        engine::Object& line = world.CreateObject("Line", &object);
        ui::RectOf(line).Place({0.5f, 0.5f}, {}, {160.0f, 11.0f});
        ui::Text& shadow = TextIn(world, line, "Shadow", engine::text::FontLibrary::Bold8);
        // Replaces the full stretch from TextIn with one shifted by one unit right and down, which
        // leaves the shadow the same size as the text.
        ui::RectOf(shadow.GetObject()).Stretch({1.0f, -1.0f}, {1.0f, -1.0f});
        shadow.color = ShadowColor;
        shadow.enableWordWrapping = false;
        // Wrapping is off here as for the shadow; if only one of them wrapped, the two would no
        // longer line up.
        TextIn(world, line, "Text", engine::text::FontLibrary::Bold8).enableWordWrapping = false;
        built = &object.Add<UIPickupFeed>();
        // The feed receives just the rectangle of the line; the shadow and text come with it as
        // children.
        built->lineTemplate = ui::RectOf(line);
    }, {}, &hud);
    return *built;
}

}  // namespace game
