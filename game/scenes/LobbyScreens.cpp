/*
 * Builds the login and lobby screens in code on a single canvas, and only where a renderer runs.
 * UILogin and UILobby are put on the canvas first and passed by reference into the build steps,
 * which create the widgets and store them in the two components. The login panel starts visible
 * and the lobby panel switched off. Where a layout group arranges the children, the order of
 * creation is their order on screen. The login manager comes next and the HUD after it, because
 * the HUD's logout button and player binding lead back to manager and lobby.
 */
#include "game/scenes/LobbyScreens.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/text/FontLibrary.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/CanvasScaler.hpp"
#include "engine/ui/ContentSizeFitter.hpp"
#include "engine/ui/HorizontalLayoutGroup.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/InputField.hpp"
#include "engine/ui/LayoutElement.hpp"
#include "engine/ui/RectMask.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/ScrollRect.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/Toggle.hpp"
#include "engine/ui/VerticalLayoutGroup.hpp"
#include "game/lobby/UILogin.hpp"
#include "game/lobby/UIPlayerListRow.hpp"
#include "game/lobby/UIReadyButton.hpp"
#include "game/network/LoginManager.hpp"
#include "game/player/Player.hpp"
#include "game/quick_weapons/QuickWeaponBarBuilder.hpp"
#include "game/ui/BagScreenBuilder.hpp"
#include "game/ui/HudBuilder.hpp"
#include "game/ui/KitAssets.hpp"
#include "game/ui/KitStyle.hpp"
#include "game/ui/MatchScreensBuilder.hpp"
#include "game/ui/SettingsScreenBuilder.hpp"
#include "game/ui/UILobby.hpp"
#include "game/ui/UIManager.hpp"
#include "game/ui/UIMerchant.hpp"

#include <map>
#include <string>
#include <string_view>

namespace game {
namespace {

using engine::Vec2;
namespace ui = engine::ui;
namespace text = engine::text;

// Fully opaque, so the login panel hides whatever lies behind it.
constexpr engine::Color Backdrop{20.0f / 255.0f, 14.0f / 255.0f, 12.0f / 255.0f, 1.0f};
constexpr float BoxWidth = 220.0f;
constexpr float RowHeight = 18.0f;
constexpr float RowSpacing = 2.0f;
constexpr float ListWidth = 244.0f;  // the row columns and the insets beside them
constexpr float ListInset = 8.0f;
constexpr float ListTop = 34.0f;
constexpr float TopBarWidth = 572.0f;  // clear of the settings and logout buttons in the top-right corner
constexpr float SettingsButtonSide = 24.0f;
constexpr float TabRowWidth = 140.0f;
constexpr float AccountWidth = 300.0f;
constexpr float NameWidth = 96.0f;
/// The list ends above the chat panel in the lower left corner (126 high with its margin) at any
/// screen height.
constexpr float ListBottom = 130.0f;
constexpr float ListHeader = 22.0f;
// 244 - 2 * 8 = 228, the width of the list's view, so a row fills it from edge to edge.
constexpr float RowWidth = ListWidth - 2.0f * ListInset;

// Makes a child of fixed size at one anchor point of the parent. Under a layout group that point
// and position are only a start, as the group then arranges its children; callers there pass a
// zero position.
engine::Object& Placed(engine::World& world, std::string name, engine::Object& parent, Vec2 anchor, Vec2 position,
                       Vec2 size) {
    engine::Object& object = world.CreateObject(std::move(name), &parent);
    ui::RectOf(object).Place(anchor, position, size);
    return object;
}

// Makes a child that follows the parent's size. The offsets run from the lower left and the upper
// right corner, so a margin on the right or top is negative: {6, 0} and {-6, 0} leave 6 units free
// on the left and right and none above or below.
engine::Object& Stretched(engine::World& world, std::string name, engine::Object& parent, Vec2 offsetMin = {},
                          Vec2 offsetMax = {}) {
    engine::Object& object = world.CreateObject(std::move(name), &parent);
    ui::RectOf(object).Stretch(offsetMin, offsetMax);
    return object;
}

ui::Text& Label(engine::Object& object, std::string_view content, std::string_view font, engine::Color color,
                text::HorizontalAlignment alignment = text::HorizontalAlignment::Center) {
    auto& label = object.Add<ui::Text>();
    label.text = std::string(content);
    label.font = KitAssets::Font(object.GetWorld(), font);
    // The two fonts named here are set at 16 and the rest at 8; a new font of another size needs
    // its own case, or it is drawn at 8.
    label.fontSize = font == text::FontLibrary::Heading16 || font == text::FontLibrary::Bold16 ? 16 : 8;
    label.color = color;
    label.horizontalAlignment = alignment;
    label.verticalAlignment = text::VerticalAlignment::Middle;
    label.enableWordWrapping = false;
    // Labels let the pointer through, so a click on a caption reaches the button or tab beneath
    // it.
    label.raycastTarget = false;
    return label;
}

/// A child label filling its parent.
ui::Text& Caption(engine::Object& parent, std::string_view content, std::string_view font, engine::Color color,
                  text::HorizontalAlignment alignment = text::HorizontalAlignment::Center) {
    return Label(Stretched(parent.GetWorld(), "Text", parent), content, font, color, alignment);
}

ui::Button& KitButton(engine::Object& object, std::string_view style, std::string_view caption,
                      engine::Color fallback) {
    auto& image = object.Add<ui::Image>();
    auto& button = object.Add<ui::Button>();
    KitStyle::ApplyButton(object.GetWorld(), button, image, style, fallback);
    Caption(object, caption, text::FontLibrary::Bold8, KitStyle::LightText);
    return button;
}

ui::InputField& Field(engine::World& world, std::string name, engine::Object& parent, std::string_view hint,
                      bool isPassword) {
    engine::Object& object = Placed(world, std::move(name), parent, {0.5f, 0.5f}, {}, {BoxWidth - 32.0f, 20.0f});
    KitStyle::ApplyPicture(object.Add<ui::Image>(), KitAssets::Sprite(world, "ui_panel_inset"),
                           KitStyle::InsetFallback);
    auto& field = object.Add<ui::InputField>();
    // Applies to the password as well as to the name: neither can be typed beyond 32 characters.
    field.characterLimit = 32;
    field.contentType = isPassword ? ui::InputField::ContentType::Password : ui::InputField::ContentType::Standard;
    ui::Text& shown = Label(Stretched(world, "Text", object, {6.0f, 0.0f}, {-6.0f, 0.0f}), "", text::FontLibrary::Regular8,
                            KitStyle::LightText, text::HorizontalAlignment::Left);
    shown.richText = false;  // typed text is shown as typed
    // Same margins as the typed text, so the hint stands where typing begins.
    ui::Text& placeholder = Label(Stretched(world, "Placeholder", object, {6.0f, 0.0f}, {-6.0f, 0.0f}), hint,
                                  text::FontLibrary::Regular8, KitStyle::MutedText, text::HorizontalAlignment::Left);
    field.textComponent = shown;
    field.placeholder = placeholder;
    return field;
}

engine::Object& BuildCanvas(engine::World& world) {
    engine::Object& object = world.CreateObject("LobbyScreens");
    auto& canvas = object.Add<ui::Canvas>();
    canvas.sortingOrder = LobbyScreens::SortingOrder;
    canvas.isPixelPerfect = true;
    object.Add<ui::CanvasScaler>();  // 640 × 360, matching the width
    // The result is not used; the call makes sure the canvas has its rect before panels are
    // stretched over it.
    ui::RectOf(object);
    return object;
}

/// The login box: title, fields, join and host buttons, the message line and the account link.
void BuildLoginBox(engine::World& world, engine::Object& panel, UILogin& login) {
    // The height of 200 is only a start: the fitter below sets it to what the children and the
    // padding need, so the box grows with a long message.
    engine::Object& box = Placed(world, "UIK_LoginBox", panel, {0.5f, 0.5f}, {0.0f, 8.0f}, {BoxWidth, 200.0f});
    KitStyle::ApplyPicture(box.Add<ui::Image>(), KitAssets::Sprite(world, "ui_panel"), KitStyle::PanelFallback);
    auto& layout = box.Add<ui::VerticalLayoutGroup>();
    layout.padding = {.left = 16, .right = 16, .top = 14, .bottom = 12};
    layout.spacing = 6.0f;
    layout.childControlHeight = false;
    layout.childForceExpandHeight = false;
    box.Add<ui::ContentSizeFitter>().verticalFit = ui::ContentSizeFitter::FitMode::PreferredSize;

    engine::Object& header = Placed(world, "UIK_LoginHeader", box, {0.5f, 0.5f}, {}, {BoxWidth - 32.0f, 20.0f});
    Label(header, "QUORVANE", text::FontLibrary::Heading16, KitStyle::Gold);
    login.nameInput = Field(world, "NameInput", box, "Name", false);
    login.passwordInput = Field(world, "PasswordInput", box, "Password", true);
    // Made between the password field and the buttons because the layout group stacks children in
    // that order.
    engine::Object& message = Placed(world, "MessageText", box, {0.5f, 0.5f}, {}, {BoxWidth - 32.0f, 20.0f});
    ui::Text& messageText = Label(message, "", text::FontLibrary::Regular8, KitStyle::BodyText);
    messageText.richText = false;  // backend replies are shown as they came
    messageText.enableWordWrapping = true;
    // A reply of several lines makes the line taller and pushes the buttons down.
    message.Add<ui::ContentSizeFitter>().verticalFit = ui::ContentSizeFitter::FitMode::PreferredSize;
    message.SetActive(false);
    login.messageText = messageText;
    login.joinButton = KitButton(Placed(world, "JoinButton", box, {0.5f, 0.5f}, {}, {BoxWidth - 32.0f, 22.0f}),
                                 "ui_btn_green", "JOIN", KitStyle::GreenFallback);
    login.hostButton = KitButton(Placed(world, "HostButton", box, {0.5f, 0.5f}, {}, {BoxWidth - 32.0f, 22.0f}),
                                 "ui_btn_dark", "HOST", KitStyle::DarkFallback);
    Label(Placed(world, "orText", box, {0.5f, 0.5f}, {}, {BoxWidth - 32.0f, 10.0f}), "or", text::FontLibrary::Regular8,
          KitStyle::MutedText);
    ui::Button& create = KitButton(Placed(world, "CreateAccButton", box, {0.5f, 0.5f}, {}, {BoxWidth - 32.0f, 20.0f}),
                                   "ui_btn_dark", "CREATE ACCOUNT", KitStyle::DarkFallback);
    // The login sits on the canvas above this button, so the captured reference stays valid as
    // long as the button can be clicked.
    create.onClick.AddListener([&login] { login.OpenCreateAccount(); });
}

// Stays active after the build, unlike the lobby panel, so it is the first screen to show.
engine::Object& BuildLoginPanel(engine::World& world, engine::Object& canvas, UILogin& login) {
    engine::Object& panel = Stretched(world, "UIK_LoginPanel", canvas);
    panel.Add<ui::Image>().color = Backdrop;
    BuildLoginBox(world, panel, login);
    engine::Object& version = Placed(world, "VersionText", panel, {1.0f, 0.0f}, {-6.0f, 6.0f}, {120.0f, 10.0f});
    ui::RectOf(version).SetPivot({1.0f, 0.0f});
    login.versionText =
        Label(version, "", text::FontLibrary::Regular8, KitStyle::MutedText, text::HorizontalAlignment::Right);
    login.loginPanel = panel;
    return panel;
}

// Draws a disc of 5 by 5 pixels with a dark rim and the given colour inside; the four corners have
// no palette entry. The list row shows it at 5 by 5 units, one unit per pixel.
engine::SpritePtr Dot(engine::Color32 color, std::string name) {
    const std::map<char, engine::Color32> palette{{'O', {30, 21, 18, 255}}, {'C', color}};
    return engine::SpriteFromRows({".OOO.", "OCCCO", "OCCCO", "OCCCO", ".OOO."}, palette, std::move(name));
}

/// One list row: status dot, name, "YOU" badge, mode and ready state, each in a column of its own
/// wide enough for its longest text ("Not Ready", "TDM", "YOU"); a long name ends in "…". The
/// row's top-right corner stays free for the duo button ("LEAVE?" is 30 wide).
void RegisterRowTemplate(engine::World& world) {
    // Both dots are drawn once, here, and captured by the template, so all rows share the two
    // pictures.
    const engine::SpritePtr readyDot = Dot({95, 216, 106, 255}, "lobby_dot_ready");
    const engine::SpritePtr notReadyDot = Dot({232, 84, 74, 255}, "lobby_dot_not_ready");
    // The function runs for each row that is made, not at registration; it takes its world from
    // the new object and looks up the kit pictures at that point.
    world.RegisterTemplate(LobbyScreens::RowTemplate, [readyDot, notReadyDot](engine::Object& object) {
        engine::World& target = object.GetWorld();
        ui::RectOf(object).Place({0.0f, 1.0f}, {}, {RowWidth, RowHeight});
        auto& row = object.Add<UIPlayerListRow>();
        auto& background = object.Add<ui::Image>();
        row.normalSprite = KitAssets::Sprite(target, "ui_panel_inset");
        row.localPlayerSprite = KitAssets::Sprite(target, "ui_slot_selected");
        KitStyle::ApplyPicture(background, row.normalSprite, KitStyle::InsetFallback);
        background.raycastTarget = false;  // the wheel reaches the list's scroll view
        row.background = background;
        auto& dot = Placed(target, "StatusDot", object, {0.0f, 0.5f}, {6.0f, 0.0f}, {5.0f, 5.0f}).Add<ui::Image>();
        dot.raycastTarget = false;
        row.statusDot = dot;
        row.readyDot = readyDot;
        row.notReadyDot = notReadyDot;
        engine::Object& name = Placed(target, "Name", object, {0.0f, 0.5f}, {16.0f, 0.0f}, {78.0f, 10.0f});
        row.nameText = Label(name, "", text::FontLibrary::Bold8, KitStyle::BodyText, text::HorizontalAlignment::Left);
        row.nameText->overflow = text::TextOverflow::Ellipsis;
        engine::Object& badge = Placed(target, "LocalBadge", object, {1.0f, 0.5f}, {-114.0f, 0.0f}, {22.0f, 10.0f});
        auto& badgeImage = badge.Add<ui::Image>();
        KitStyle::ApplyPicture(badgeImage, KitAssets::Sprite(target, "ui_badge"), KitStyle::Gold);
        badgeImage.raycastTarget = false;
        Caption(badge, "YOU", text::FontLibrary::Regular8, KitStyle::DarkText);
        badge.SetActive(false);
        row.localBadge = badge;
        engine::Object& mode = Placed(target, "Sub", object, {1.0f, 0.5f}, {-90.0f, 0.0f}, {22.0f, 10.0f});
        row.subText = Label(mode, "", text::FontLibrary::Regular8, KitStyle::MutedText);
        // Badge, mode and status are measured from the row's right edge, dot and name from the
        // left. A change of RowWidth therefore widens or narrows the space between the two groups,
        // and the name's 78 units have to be fitted to it.
        engine::Object& status = Placed(target, "Status", object, {1.0f, 0.5f}, {-34.0f, 0.0f}, {54.0f, 10.0f});
        row.statusText =
            Label(status, "", text::FontLibrary::Regular8, KitStyle::BodyText, text::HorizontalAlignment::Right);
    });
}

/// The account figures at the right end of the top bar: name, wins and gold side by side, then
/// the gap the music selector's readouts keep beside the gold.
void BuildAccount(engine::World& world, engine::Object& bar, UILobby& lobby) {
    engine::Object& group = Placed(world, "UIK_Account", bar, {1.0f, 0.5f}, {-8.0f, 0.0f}, {AccountWidth, 12.0f});
    auto& layout = group.Add<ui::HorizontalLayoutGroup>();
    layout.spacing = 10.0f;
    // Packs the figures against the right end, so spare width of the 300 stays on the left.
    layout.childAlignment = ui::TextAnchor::MiddleRight;
    // The group sets the widths from the texts; the 40 passed in below is only a start, and longer
    // figures push their neighbours to the left.
    layout.childControlWidth = true;
    layout.childControlHeight = false;
    layout.childForceExpandWidth = false;
    layout.childForceExpandHeight = false;
    const auto item = [&](std::string name, std::string_view font, engine::Color color) -> ui::Text& {
        engine::Object& object = Placed(world, std::move(name), group, {0.0f, 0.5f}, {}, {40.0f, 10.0f});
        return Label(object, "", font, color, text::HorizontalAlignment::Left);
    };
    lobby.playerNameText = item("PlayerName", text::FontLibrary::Bold8, KitStyle::Gold);
    lobby.playerNameText->overflow = text::TextOverflow::Ellipsis;
    // A fixed share for the name: a longer one is cut with an ellipsis instead of growing out of
    // the group.
    lobby.playerNameText->GetObject().Add<ui::LayoutElement>().preferredWidth = NameWidth;
    lobby.wonMatchesText = item("Wins", text::FontLibrary::Regular8, KitStyle::BodyText);
    lobby.goldText = item("Gold", text::FontLibrary::Regular8, KitStyle::BodyText);
    // Zero wide, yet it adds one more spacing: the gold text ends 10 units short of the group's
    // right end.
    Placed(world, "UIK_Gap", group, {0.0f, 0.5f}, {}, {0.0f, 10.0f}).Add<ui::LayoutElement>().preferredWidth = 0.0f;
}

// The tab is a dark button picture with a green one over it that is shown while the toggle is on.
// The caption is created after the green picture, because later children are drawn on top and it
// would otherwise be covered.
ui::Toggle& ModeTab(engine::World& world, engine::Object& row, std::string name, std::string_view caption) {
    engine::Object& object = Placed(world, std::move(name), row, {0.0f, 1.0f}, {}, {80.0f, 18.0f});
    auto& image = object.Add<ui::Image>();
    KitStyle::ApplyPicture(image, KitAssets::Sprite(world, "ui_btn_dark_normal"), KitStyle::DarkFallback);
    engine::Object& mark = Stretched(world, "Checkmark", object);
    auto& markImage = mark.Add<ui::Image>();
    KitStyle::ApplyPicture(markImage, KitAssets::Sprite(world, "ui_btn_green_normal"), KitStyle::GreenFallback);
    markImage.raycastTarget = false;
    Caption(object, caption, text::FontLibrary::Bold8, KitStyle::LightText);
    auto& toggle = object.Add<ui::Toggle>();
    toggle.targetGraphic = image;
    toggle.graphic = markImage;
    return toggle;
}

/// The bar along the top of the lobby: the mode tabs from its left edge (the music selector puts
/// its button and track label right of them) and the account figures at its right end.
engine::Object& BuildTopBar(engine::World& world, engine::Object& menu, UILobby& lobby) {
    engine::Object& bar = Placed(world, "UIK_TopBar", menu, {0.0f, 1.0f}, {8.0f, -2.0f}, {TopBarWidth, 26.0f});
    KitStyle::ApplyPicture(bar.Add<ui::Image>(), KitAssets::Sprite(world, "ui_panel"), KitStyle::PanelFallback);
    engine::Object& row = Placed(world, "UIK_TabRow", bar, {0.0f, 0.5f}, {4.0f, 0.0f}, {TabRowWidth, 20.0f});
    auto& layout = row.Add<ui::HorizontalLayoutGroup>();
    layout.spacing = 4.0f;
    layout.childAlignment = ui::TextAnchor::MiddleLeft;
    layout.childControlWidth = false;
    layout.childControlHeight = false;
    layout.childForceExpandWidth = false;
    layout.childForceExpandHeight = false;
    BuildAccount(world, bar, lobby);
    return row;
}

/// The two mode tabs exclude each other, and one of them is always on.
void BuildModeTabs(engine::World& world, engine::Object& menu, UILobby& lobby) {
    engine::Object& row = BuildTopBar(world, menu, lobby);
    ui::Toggle& deathmatch = ModeTab(world, row, "DeathmatchToggle", "DEATHMATCH");
    ui::Toggle& team = ModeTab(world, row, "TeamDeathmatchToggle", "TEAM DM");
    // Done before the listeners exist and without a notice, so the start state, deathmatch on and
    // team off, triggers nothing.
    team.SetIsOnWithoutNotify(false);
    // With deathmatch on, a click on team sends true: team's listener switches deathmatch off. A
    // second click on team sends false while deathmatch is off, so team is switched on again. Both
    // changes go without a notice; otherwise the two listeners would set each other off.
    const auto pair = [](ui::Toggle& self, ui::Toggle& other) {
        self.onValueChanged.AddListener([&self, &other](bool isOn) {
            if (isOn) {
                other.SetIsOnWithoutNotify(false);
            } else if (!other.IsOn()) {
                self.SetIsOnWithoutNotify(true);
            }
        });
    };
    pair(deathmatch, team);
    pair(team, deathmatch);
    lobby.deathmatchToggle = deathmatch;
    lobby.teamDeathmatchToggle = team;
}

/// Beside the top bar's right end, left of the logout button; the music selector copies it.
void BuildSettingsButton(engine::World& world, engine::Object& menu) {
    engine::Object& button = SettingsScreenBuilder::BuildSettingsButton(world, menu, "UIK_SettingsButton");
    auto& rect = ui::RectOf(button);
    rect.Place({1.0f, 1.0f}, {-32.0f, -6.0f}, {SettingsButtonSide, SettingsButtonSide});
}

/// The list panel hangs on the left below the top bar, above the chat: the right side below the
/// bar belongs to the bag page and the equipment beside it. Its rows scroll inside a clipped view.
void BuildPlayerList(engine::World& world, engine::Object& menu, UILobby& lobby) {
    engine::Object& panel = world.CreateObject("UIK_PlayerList", &menu);
    auto& panelRect = ui::RectOf(panel);
    // Anchored to the full height of the left edge, so the height is the parent's less 34 + 130.
    // On a canvas 360 high the panel is 196 high, begins 34 below the top and ends 130 above the
    // bottom; on a taller one only its height changes.
    panelRect.SetAnchors({0.0f, 0.0f}, {0.0f, 1.0f});
    panelRect.SetPivot({0.0f, 1.0f});
    panelRect.SetSizeDelta({ListWidth, -(ListTop + ListBottom)});
    panelRect.SetAnchoredPosition({8.0f, -ListTop});
    KitStyle::ApplyPicture(panel.Add<ui::Image>(), KitAssets::Sprite(world, "ui_panel"), KitStyle::PanelFallback);
    Label(Placed(world, "Title", panel, {0.0f, 1.0f}, {10.0f, -6.0f}, {80.0f, 12.0f}), "PLAYERS",
          text::FontLibrary::Bold8, KitStyle::Gold, text::HorizontalAlignment::Left);
    lobby.playerCountText = Label(Placed(world, "PlayerCount", panel, {1.0f, 1.0f}, {-6.0f, -6.0f}, {16.0f, 12.0f}),
                                  "0", text::FontLibrary::Bold8, KitStyle::BodyText, text::HorizontalAlignment::Right);
    // Inset by 8 on three sides and by 22 at the top. At a panel height of 196 the view is 166
    // high, which holds eight rows: 8 * 18 + 7 * 2 = 158.
    engine::Object& view = Stretched(world, "PlayerListView", panel, {ListInset, ListInset}, {-ListInset, -ListHeader});
    view.Add<ui::Image>().color = engine::Color{0.0f, 0.0f, 0.0f, 0.0f};  // takes the wheel over the whole view
    view.Add<ui::RectMask>();
    auto& scroll = view.Add<ui::ScrollRect>();
    // One row and its gap, 20 units, for each unit of wheel movement, so the list moves in whole
    // rows.
    scroll.scrollSensitivity = RowHeight + RowSpacing;
    engine::Object& content = world.CreateObject("PlayerListContent", &view);
    auto& contentRect = ui::RectOf(content);
    // Hangs from the view's top edge at full width. With the pivot at the top, the content grows
    // downwards as rows are added and the first row keeps its place.
    contentRect.SetAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
    contentRect.SetPivot({0.5f, 1.0f});
    contentRect.SetSizeDelta({0.0f, 0.0f});
    contentRect.SetAnchoredPosition({0.0f, 0.0f});
    auto& layout = content.Add<ui::VerticalLayoutGroup>();
    layout.spacing = RowSpacing;
    layout.childControlHeight = false;
    layout.childForceExpandHeight = false;
    content.Add<ui::ContentSizeFitter>().verticalFit = ui::ContentSizeFitter::FitMode::PreferredSize;
    scroll.content = contentRect;
    lobby.playerListParent = content;
    // The list gets a template name, not an object; Build registers that template before it comes
    // here.
    lobby.playerListItemPrefab = LobbyScreens::RowTemplate;
}

void BuildReadyButton(engine::World& world, engine::Object& menu, UILobby& lobby) {
    engine::Object& object = Placed(world, "UIK_ReadyButton", menu, {0.5f, 0.0f}, {0.0f, 24.0f}, {120.0f, 24.0f});
    auto& image = object.Add<ui::Image>();
    auto& button = object.Add<ui::Button>();
    auto& look = object.Add<UIReadyButton>();
    look.buttonImage = image;
    look.button = button;
    look.buttonText = Caption(object, "", text::FontLibrary::Bold8, KitStyle::LightText);
    const auto kit = [&world](std::string_view name) { return KitAssets::Sprite(world, name); };
    look.notReadyNormal = kit("ui_btn_red_normal");
    look.notReadyHover = kit("ui_btn_red_hover");
    look.notReadyPressed = kit("ui_btn_red_pressed");
    look.readyNormal = kit("ui_btn_green_normal");
    look.readyHover = kit("ui_btn_green_hover");
    look.readyPressed = kit("ui_btn_green_pressed");
    look.readyDisabled = kit("ui_btn_green_disabled");
    KitStyle::ApplyPicture(image, look.notReadyNormal, look.notReadyColor);
    // Called once image, button, text and pictures are all in place, so that the first state can
    // draw on them.
    look.SetReadyState(false);
    lobby.readyButton = button;
}

// The login gets the panel and the lobby gets the menu inside it, so the two can be switched
// separately.
engine::Object& BuildLobbyPanel(engine::World& world, engine::Object& canvas, UILobby& lobby) {
    engine::Object& panel = Stretched(world, "UIK_LobbyPanel", canvas);
    engine::Object& menu = Stretched(world, "UIK_LobbyMenu", panel);
    BuildModeTabs(world, menu, lobby);
    BuildSettingsButton(world, menu);
    BuildPlayerList(world, menu, lobby);
    BuildReadyButton(world, menu, lobby);
    lobby.lobbyMenu = menu;
    // Switched off only after the children are built; the login holds it and can bring it up.
    panel.SetActive(false);
    return panel;
}

// The HUD builder may leave hub, canvas or button empty, so each step checks what it uses; the bag
// needs both hub and canvas, the weapon bar only the canvas.
void WireHud(engine::World& world, UILobby& lobby, LoginManager& manager) {
    const HudObjects hud = HudBuilder::Build(world);
    if (hud.hub && hud.canvas) BagScreenBuilder::Build(world, *hud.canvas, *hud.hub);
    if (hud.canvas) QuickWeaponBarBuilder::Build(world, *hud.canvas);
    if (hud.hub) hud.hub->SetBinder(UIManager::BindStep::Lobby, [&lobby](Player& player) { lobby.BindPlayer(player); });
    if (hud.hub) {
        hud.hub->SetBinder(UIManager::BindStep::Merchant, [&world](Player& player) {
            // Looked up when a player is bound and not when the binder is set; without a merchant
            // window the step does nothing.
            if (UIMerchant* shop = UIMerchant::Instance(world)) shop->BindPlayer(&player);
        });
    }
    if (hud.logoutButton) hud.logoutButton->onClick.AddListener([&manager] { manager.OnLogoutButtonClicked(); });
}

}  // namespace

LobbyScreenObjects LobbyScreens::Build(engine::World& world) {
    // A headless run or a world without a renderer gets three null pointers, so callers have to
    // check before use.
    if (world.app.IsHeadless() || !world.FindService<engine::Renderer>()) return {};
    RegisterRowTemplate(world);
    engine::Object& canvas = BuildCanvas(world);
    // Both go on the canvas and not on the panels, so they stay active while a panel is switched
    // off.
    auto& login = canvas.Add<UILogin>();
    auto& lobby = canvas.Add<UILobby>();
    BuildLoginPanel(world, canvas, login);
    login.lobbyPanel = BuildLobbyPanel(world, canvas, lobby);
    auto& manager = world.CreateObject("LoginManager").Add<LoginManager>();
    manager.uiLogin = &login;
    login.loginManager = manager;
    WireHud(world, lobby, manager);
    MatchScreensBuilder::Build(world);
    SettingsScreenBuilder::Build(world);
    return {&login, &lobby, &manager};
}

}  // namespace game
