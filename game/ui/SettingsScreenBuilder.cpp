/*
 * Creates the settings and help windows in code and wires their buttons to one UISettingsHelp
 * component. Build adds the canvas and the component first, then the panel functions create the
 * children and store the panels, texts, segments and toggles in fields of the component and of
 * UIScreenSize. Rows are placed by a running y, measured down from the panel's top, which also
 * gives the panel its height. Most clicks go through Actions, which holds a handle to the
 * component, while a gear looks the component up when clicked and so can be made apart from Build.
 */
#include "game/ui/SettingsScreenBuilder.hpp"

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
#include "engine/ui/Toggle.hpp"

#include "game/ui/KitAssets.hpp"
#include "game/ui/KitStyle.hpp"
#include "game/ui/UIScreenSize.hpp"
#include "game/ui/UISettingsHelp.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <string_view>
#include <utility>

namespace game {
namespace {

using engine::Vec2;
namespace ui = engine::ui;
namespace text = engine::text;

constexpr engine::Color DimColor{0.0f, 0.0f, 0.0f, 0.55f};

constexpr float SettingsWidth = 224.0f;
constexpr float HelpWidth = 284.0f;
constexpr float TitleY = 12.0f;
constexpr float FirstRowY = 34.0f;
constexpr float LabelX = 12.0f;
constexpr float ControlX = 70.0f;
constexpr float SegmentWidth = 6.0f;
constexpr float SegmentGap = 1.0f;
constexpr int SegmentCount = 10;
constexpr float SmallButton = 12.0f;
constexpr float HelpRowStep = 16.0f;
constexpr float MatchButtonSide = 20.0f;
/// The panel shows centred once the look row's two copies and the account button have made it
/// taller by this much.
constexpr float ExtensionHeight = 2.0f * UISettingsHelp::RowStep + UISettingsHelp::AccountStep;

/// The keyboard and mouse controls, one help row each.
constexpr std::array<UISettingsHelp::HelpRow, 13> DesktopRows{{
    {"WASD / ARROWS", "Move"},
    {"LEFT MOUSE", "Attack toward the pointer"},
    {"SPACE / SHIFT", "Dodge roll"},
    {"MOUSE WHEEL", "Switch weapon"},
    {"RIGHT MOUSE", "Chest, pet, shrine"},
    {"I", "Inventory"},
    {"K", "Skill points"},
    {"E", "Drink a healing potion"},
    {"RETURN", "Chat: write and send"},
    {"M", "Music on / off"},
    {"SPACE", "Next player (spectating)"},
    {"ESC", "Close the open window"},
    {"F1", "This help"},
}};

// The index into this array also picks the entry in `settings.volumes` and is the argument of
// VolumeDown and VolumeUp, so the order here must match the order the component uses.
constexpr std::array<const char*, 3> VolumeNames{"MASTER", "MUSIC", "EFFECTS"};

engine::Object& Placed(engine::World& world, std::string name, engine::Object& parent, Vec2 anchor, Vec2 position,
                       Vec2 size) {
    engine::Object& object = world.CreateObject(std::move(name), &parent);
    ui::RectOf(object).Place(anchor, position, size);
    return object;
}

/// A panel child whose left edge is `x` and whose middle lies `y` below the panel's top: the rows
/// of a panel compare their vertical positions, so every child is placed this way.
engine::Object& RowChild(engine::World& world, std::string name, engine::Object& panel, float x, float y, Vec2 size) {
    engine::Object& object = world.CreateObject(std::move(name), &panel);
    auto& rect = ui::RectOf(object);
    rect.SetAnchors({0.0f, 1.0f}, {0.0f, 1.0f});
    // The pivot at the left edge and half the height lets children of different heights share one
    // y: a 12 high button and a 10 high label at the same y are centred on one line.
    rect.SetPivot({0.0f, 0.5f});
    rect.SetSizeDelta(size);
    // Callers count y downwards, while the rect's y grows upwards, hence the sign change.
    rect.SetAnchoredPosition({x, -y});
    return object;
}

ui::Text& Label(engine::Object& object, std::string_view content, engine::Color color,
                text::HorizontalAlignment alignment = text::HorizontalAlignment::Left,
                std::string_view font = text::FontLibrary::Bold8) {
    auto& label = object.Add<ui::Text>();
    label.text = std::string(content);
    label.font = KitAssets::Font(object.GetWorld(), font);
    label.fontSize = 8;
    label.color = color;
    label.horizontalAlignment = alignment;
    label.verticalAlignment = text::VerticalAlignment::Middle;
    label.enableWordWrapping = false;
    label.raycastTarget = false;
    return label;
}

// Adds a centred text that stretches over its parent, so it follows the parent's size. The text is
// returned so that a caller can change its colour, as the help rows do.
ui::Text& Caption(engine::Object& parent, std::string_view content) {
    engine::Object& object = parent.GetWorld().CreateObject("Text", &parent);
    ui::RectOf(object).Stretch();
    return Label(object, content, KitStyle::LightText, text::HorizontalAlignment::Center);
}

// Adds the image before styling, as ApplyButton needs both the button and the image. An empty
// caption creates no text child, so code that later looks for the button's text must pass a
// caption.
ui::Button& KitButton(engine::Object& object, std::string_view caption, std::function<void()> action) {
    auto& image = object.Add<ui::Image>();
    auto& button = object.Add<ui::Button>();
    KitStyle::ApplyButton(object.GetWorld(), button, image, "ui_btn_dark", KitStyle::DarkFallback);
    if (!caption.empty()) Caption(object, caption);
    button.onClick.AddListener(std::move(action));
    return button;
}

// An 11 × 11 picture written as rows of characters: O is the dark outline, L the light fill, and
// the dots have no palette entry. Its size matches the icon rect in GearButton, one pixel to a
// canvas unit.
engine::SpritePtr GearSprite() {
    const std::map<char, engine::Color32> palette{{'O', {30, 21, 18, 255}}, {'L', {244, 240, 232, 255}}};
    return engine::SpriteFromRows({"....OOO....", ".OO.OLO.OO.", ".OLOOLOOLO.", "..OLLLLLO..", "OOOLLOLLOOO",
                                   "OLLLO.OLLLO", "OOOLLOLLOOO", "..OLLLLLO..", ".OLOOLOOLO.", ".OO.OLO.OO.",
                                   "....OOO...."},
                                  palette, "settings_gear");
}

ui::Button& GearButton(engine::World& world, engine::Object& object) {
    // The component is looked up at each click instead of being held from the start, so a gear may
    // be made before the settings exist; until then a click does nothing. The lambda keeps a
    // reference to the World, which must outlive the button.
    auto& button = KitButton(object, "", [&world] {
        if (UISettingsHelp* settings = UISettingsHelp::Instance(world)) settings->ToggleSettings();
    });
    engine::Object& icon = Placed(world, "Icon", object, {0.5f, 0.5f}, {0.0f, 1.0f}, {11.0f, 11.0f});
    auto& image = icon.Add<ui::Image>();
    image.sprite = GearSprite();
    image.raycastTarget = false;
    return button;
}

/// What the panels' buttons reach: the component, once it has been added.
struct Actions {
    engine::Handle<UISettingsHelp> settings;

    // The returned function carries its own copy of the handle, so it stays valid after this
    // Actions object has gone out of scope at the end of the build. If the component has been
    // destroyed, the handle gives null and the click is ignored.
    [[nodiscard]] std::function<void()> Call(void (UISettingsHelp::*operation)()) const {
        return [handle = settings, operation] {
            if (UISettingsHelp* target = handle.Get()) (target->*operation)();
        };
    }
    // The argument is fixed when the button is built, so one method can serve several rows: the
    // row with index 1 always calls VolumeDown or VolumeUp with 1.
    [[nodiscard]] std::function<void()> Call(void (UISettingsHelp::*operation)(int), int argument) const {
        return [handle = settings, operation, argument] {
            if (UISettingsHelp* target = handle.Get()) (target->*operation)(argument);
        };
    }
};

void BuildTitle(engine::World& world, engine::Object& panel, std::string_view title, float width, const Actions& actions) {
    Label(RowChild(world, "UIK_Title", panel, LabelX, TitleY, {width - 40.0f, 12.0f}), title, KitStyle::Gold);
    // The close button keeps 8 units to the right edge at either panel width: on the 224 wide
    // settings panel it spans 202 to 216. The title's rect ends at width - 28, 6 units before it.
    KitButton(RowChild(world, "UIK_CloseButton", panel, width - 22.0f, TitleY, {14.0f, 14.0f}), "x",
              actions.Call(&UISettingsHelp::CloseAll));
}

// Lays out one row from left to right: label, minus button at 70 to 82, segment bar at 86 to 155,
// plus button at 159 to 171 and the value at 177 to 201.
void BuildVolumeRow(engine::World& world, engine::Object& panel, UISettingsHelp& settings, int index, float y,
                    const Actions& actions) {
    const auto row = static_cast<std::size_t>(index);
    Label(RowChild(world, "UIK_Label", panel, LabelX, y, {56.0f, 10.0f}), VolumeNames[row], KitStyle::BodyText);
    KitButton(RowChild(world, "UIK_VolumeDown", panel, ControlX, y, {SmallButton, SmallButton}), "-",
              actions.Call(&UISettingsHelp::VolumeDown, index));
    // The last segment has no gap after it, so ten segments of 6 with gaps of 1 take 10 × 7 - 1 =
    // 69 units.
    engine::Object& bar = RowChild(world, "UIK_Segments", panel, ControlX + SmallButton + 4.0f, y,
                                   {SegmentCount * (SegmentWidth + SegmentGap) - SegmentGap, 8.0f});
    UISettingsHelp::VolumeRow& volume = settings.volumes[row];
    for (int segment = 0; segment < SegmentCount; ++segment) {
        engine::Object& object = Placed(world, "Segment", bar, {0.0f, 0.5f},
                                        {static_cast<float>(segment) * (SegmentWidth + SegmentGap), 0.0f},
                                        {SegmentWidth, 8.0f});
        auto& image = object.Add<ui::Image>();
        image.color = settings.segmentOff;
        image.raycastTarget = false;
        // Segments are appended from left to right, so an index in the list is also the position
        // in the bar. They start in the off colour.
        volume.segments.emplace_back(image);
    }
    // The 8 is the gap of 4 on both sides of the bar, so a change to either gap must be made here
    // too.
    const float upX = ControlX + SmallButton + 8.0f + SegmentCount * (SegmentWidth + SegmentGap) - SegmentGap;
    KitButton(RowChild(world, "UIK_VolumeUp", panel, upX, y, {SmallButton, SmallButton}), "+",
              actions.Call(&UISettingsHelp::VolumeUp, index));
    volume.value = Label(RowChild(world, "UIK_Value", panel, upX + SmallButton + 6.0f, y, {24.0f, 10.0f}), "100",
                         KitStyle::BodyText, text::HorizontalAlignment::Right);
}

/// The look row, whose children carry "Look" in their names: the panel makes the face and aura
/// rows from it.
void BuildLookRow(engine::World& world, engine::Object& panel, UISettingsHelp& settings, float y,
                  const Actions& actions) {
    Label(RowChild(world, "UIK_LookLabel", panel, LabelX, y, {56.0f, 10.0f}), "LOOK", KitStyle::BodyText);
    KitButton(RowChild(world, "UIK_LookPrev", panel, ControlX, y, {SmallButton, SmallButton}), "<",
              actions.Call(&UISettingsHelp::LookPrev));
    // The value's rect is 96 wide between the two arrows, from 84 to 180, with 2 units free on
    // both sides. Its text is kept in the component, which has to fill it in.
    settings.lookText = Label(RowChild(world, "UIK_LookValue", panel, ControlX + SmallButton + 2.0f, y, {96.0f, 10.0f}),
                              "", KitStyle::Gold, text::HorizontalAlignment::Center);
    KitButton(RowChild(world, "UIK_LookNext", panel, ControlX + SmallButton + 100.0f, y, {SmallButton, SmallButton}),
              ">", actions.Call(&UISettingsHelp::LookNext));
}

void BuildShakeRow(engine::World& world, engine::Object& panel, UISettingsHelp& settings, float y,
                   const Actions& actions) {
    Label(RowChild(world, "UIK_Label", panel, LabelX, y, {56.0f, 10.0f}), "SHAKE", KitStyle::BodyText);
    ui::Button& shake = KitButton(RowChild(world, "Shake", panel, ControlX, y, {40.0f, 14.0f}), "ON",
                                  actions.Call(&UISettingsHelp::ToggleShake));
    // KitButton returns the button and not its caption, so the text is fetched from the children.
    // This relies on the caption being non-empty and the button's only text.
    settings.shakeText = shake.GetObject().GetInChildren<ui::Text>(true);
}

// The toggle's own image is the dark button, and the stretched green checkmark over it is the
// graphic that shows the on state. Both images must exist before the toggle is given them.
ui::Toggle& SizeToggle(engine::World& world, engine::Object& panel, int scale, float x, float y) {
    engine::Object& object = RowChild(world, "UIK_Size" + std::to_string(scale) + "x", panel, x, y, {30.0f, 14.0f});
    auto& image = object.Add<ui::Image>();
    KitStyle::ApplyPicture(image, KitAssets::Sprite(world, "ui_btn_dark_normal"), KitStyle::DarkFallback);
    engine::Object& mark = world.CreateObject("Checkmark", &object);
    ui::RectOf(mark).Stretch();
    auto& markImage = mark.Add<ui::Image>();
    KitStyle::ApplyPicture(markImage, KitAssets::Sprite(world, "ui_btn_green_normal"), KitStyle::GreenFallback);
    markImage.raycastTarget = false;
    Caption(object, std::to_string(scale) + "x");
    auto& toggle = object.Add<ui::Toggle>();
    toggle.targetGraphic = image;
    toggle.graphic = markImage;
    // The 2x toggle starts on, which gives the row its one active choice. Setting it without
    // notice keeps the build from resizing the window.
    toggle.SetIsOnWithoutNotify(scale == 2);
    return toggle;
}

/// One of the three is always on; turning one on sizes the window.
void BuildSizeRow(engine::World& world, engine::Object& panel, UISettingsHelp& settings, UIScreenSize& screenSize,
                  float y, const Actions& actions) {
    Label(RowChild(world, "UIK_Label", panel, LabelX, y, {56.0f, 10.0f}), "WINDOW", KitStyle::BodyText);
    std::array<ui::Toggle*, 3> toggles{};
    for (int index = 0; index < 3; ++index) {
        const auto at = static_cast<std::size_t>(index);
        // Index 0, 1 and 2 become scale 2, 3 and 4, at x 70, 104 and 138; each is 30 wide, which
        // leaves gaps of 4.
        toggles[at] = &SizeToggle(world, panel, index + 2, ControlX + static_cast<float>(index) * 34.0f, y);
        settings.sizeTexts[at] = toggles[at]->GetObject().GetInChildren<ui::Text>(true);
    }
    screenSize.smallToggle = *toggles[0];
    screenSize.mediumToggle = *toggles[1];
    screenSize.largeToggle = *toggles[2];
    const engine::Handle<UIScreenSize> sizes(screenSize);
    // Listeners are added in a second pass because each one captures the whole array, which has to
    // be filled first.
    for (int index = 0; index < 3; ++index) {
        ui::Toggle& self = *toggles[static_cast<std::size_t>(index)];
        const std::function<void()> scale = actions.Call(&UISettingsHelp::SetWindowScale, index + 2);
        // The array is copied into the listener, but its pointers and `self` refer to the toggles
        // themselves, so the three must live and die together, as children of one panel.
        self.onValueChanged.AddListener([&self, toggles, sizes, scale](bool isOn) {
            if (!isOn) {
                const bool anyOn = std::any_of(toggles.begin(), toggles.end(), [](const ui::Toggle* t) { return t->IsOn(); });
                // Clicking the toggle that is already on would leave none on, so it is switched
                // back without notice and the window keeps its size.
                if (!anyOn) self.SetIsOnWithoutNotify(true);
                return;
            }
            for (ui::Toggle* other : toggles) {
                // Without notice, the others' listeners do not run. By the time the two calls
                // below are made, only the clicked toggle is on.
                if (other != &self) other->SetIsOnWithoutNotify(false);
            }
            if (UIScreenSize* target = sizes.Get()) target->ApplyResolution();
            scale();
        });
    }
}

engine::Object& BuildSettingsPanel(engine::World& world, engine::Object& canvas, UISettingsHelp& settings,
                                   UIScreenSize& screenSize, const Actions& actions) {
    engine::Object& panel = world.CreateObject("UIK_SettingsPanel", &canvas);
    KitStyle::ApplyPicture(panel.Add<ui::Image>(), KitAssets::Sprite(world, "ui_panel"), KitStyle::PanelFallback);
    BuildTitle(world, panel, "SETTINGS", SettingsWidth, actions);
    // With R for RowStep, the volume rows lie at 34, 34 + R and 34 + 2R, the look row at 38 + 3R
    // and the shake row at 42 + 4R. On desktop the window row follows at 46 + 5R and the help
    // button at 52 + 6R; on mobile, without the window row, the button is at 48 + 5R.
    float y = FirstRowY;
    for (int index = 0; index < 3; ++index, y += UISettingsHelp::RowStep) BuildVolumeRow(world, panel, settings, index, y, actions);
    y += 4.0f;
    BuildLookRow(world, panel, settings, y, actions);
    y += UISettingsHelp::RowStep + 4.0f;
    BuildShakeRow(world, panel, settings, y, actions);
    if (!world.app.IsMobile()) {
        y += UISettingsHelp::RowStep + 4.0f;
        BuildSizeRow(world, panel, settings, screenSize, y, actions);
    }
    y += UISettingsHelp::RowStep + 6.0f;
    KitButton(RowChild(world, "HelpButton", panel, (SettingsWidth - 120.0f) / 2.0f, y, {120.0f, 16.0f}),
              "CONTROLS  (F1)", actions.Call(&UISettingsHelp::OpenHelp));
    // y is the middle of the 16 high help button, so adding 16 leaves 8 units below its lower
    // edge.
    const float height = y + 16.0f;
    auto& rect = ui::RectOf(panel);
    rect.Place({0.5f, 0.5f}, {}, {SettingsWidth, height});
    // With the pivot on the top edge, a later increase in height extends the panel downwards and
    // leaves the rows where they are. At a height of 200 and an extension of 60 the top sits 130
    // above the centre, and once the panel is 260 high its bottom is 130 below.
    rect.SetPivot({0.5f, 1.0f});
    rect.SetAnchoredPosition({0.0f, (height + ExtensionHeight) / 2.0f});
    return panel;
}

// The key box spans 12 to 112 and the description starts at 120. Its width of 284 - 12 - 116 = 156
// ends it at 276, 8 units before the panel's edge.
void BuildHelpRow(engine::World& world, engine::Object& panel, const UISettingsHelp::HelpRow& row, float y) {
    engine::Object& box = RowChild(world, "UIK_Key", panel, LabelX, y, {100.0f, 13.0f});
    auto& image = box.Add<ui::Image>();
    KitStyle::ApplyPicture(image, KitAssets::Sprite(world, "ui_panel_inset"), KitStyle::InsetFallback);
    image.raycastTarget = false;
    Caption(box, row.key).color = KitStyle::Gold;
    Label(RowChild(world, "UIK_Text", panel, LabelX + 108.0f, y, {HelpWidth - LabelX - 116.0f, 10.0f}), row.description,
          KitStyle::BodyText, text::HorizontalAlignment::Left, text::FontLibrary::Regular8);
}

engine::Object& BuildHelpPanel(engine::World& world, engine::Object& canvas, const Actions& actions) {
    engine::Object& panel = world.CreateObject("UIK_HelpPanel", &canvas);
    KitStyle::ApplyPicture(panel.Add<ui::Image>(), KitAssets::Sprite(world, "ui_panel"), KitStyle::PanelFallback);
    BuildTitle(world, panel, "CONTROLS", HelpWidth, actions);
    float y = FirstRowY - 2.0f;
    for (const UISettingsHelp::HelpRow& row : DesktopRows) {
        BuildHelpRow(world, panel, row, y);
        y += HelpRowStep;
    }
    // The height follows the number of rows: the first is at 32, thirteen steps of 16 bring y to
    // 240, and the panel becomes 242 high. Another entry in the table adds 16.
    ui::RectOf(panel).Place({0.5f, 0.5f}, {}, {HelpWidth, y + 2.0f});
    return panel;
}

/// In a match the lobby's top bar is gone: a gear and a help button take the top-right corner.
engine::Object& BuildMatchButtons(engine::World& world, engine::Object& canvas, const Actions& actions) {
    // The group is 2 × 20 + 4 = 44 wide, so the help button at its left edge and the gear at its
    // right edge are 4 units apart. It sits 6 units in from the canvas's top and right edges.
    engine::Object& group = Placed(world, "UIK_MatchButtons", canvas, {1.0f, 1.0f}, {-6.0f, -6.0f},
                                   {2.0f * MatchButtonSide + 4.0f, MatchButtonSide});
    engine::Object& help = Placed(world, "MatchHelpButton", group, {0.0f, 0.5f}, {}, {MatchButtonSide, MatchButtonSide});
    KitButton(help, "?", actions.Call(&UISettingsHelp::ToggleHelp));
    engine::Object& gear = Placed(world, "MatchSettingsButton", group, {1.0f, 0.5f}, {}, {MatchButtonSide, MatchButtonSide});
    GearButton(world, gear);
    // The group starts hidden; the component gets it as `matchButtons` and can show it from there.
    group.SetActive(false);
    return group;
}

}  // namespace

UISettingsHelp* SettingsScreenBuilder::Build(engine::World& world) {
    // Callers must expect null here, as a headless World gets neither canvas nor component.
    if (world.app.IsHeadless()) return nullptr;
    UISettingsHelp* built = nullptr;
    // Built before it wakes: the component extends the panel when it wakes.
    world.Build("SettingsScreens", [&world, &built](engine::Object& canvasObject) {
        auto& canvas = canvasObject.Add<ui::Canvas>();
        canvas.sortingOrder = SortingOrder;
        canvas.isPixelPerfect = true;
        canvasObject.Add<ui::CanvasScaler>();  // 640 × 360, matching the width
        ui::RectOf(canvasObject);
        engine::Object& dim = world.CreateObject("UIK_Dim", &canvasObject);
        ui::RectOf(dim).Stretch();
        dim.Add<ui::Image>().color = DimColor;
        // Both components are added before the panels because the panel functions write into them:
        // BuildVolumeRow fills the segments and BuildSizeRow the three toggles.
        auto& screenSize = canvasObject.Add<UIScreenSize>();
        auto& settings = canvasObject.Add<UISettingsHelp>();
        // Must come after the component is added, since every button made below copies this handle
        // into its click function.
        const Actions actions{settings};
        settings.dim = dim;
        settings.settingsPanel = BuildSettingsPanel(world, canvasObject, settings, screenSize, actions);
        settings.helpPanel = BuildHelpPanel(world, canvasObject, actions);
        settings.matchButtons = BuildMatchButtons(world, canvasObject, actions);
        built = &settings;
    });
    return built;
}

// The gear holds nothing that Build creates, so this may run before or after it. The caller gets
// the object back and can place it in its own layout.
engine::Object& SettingsScreenBuilder::BuildSettingsButton(engine::World& world, engine::Object& parent,
                                                           std::string name) {
    engine::Object& object = world.CreateObject(std::move(name), &parent);
    GearButton(world, object);
    return object;
}

}  // namespace game
