/*
 * Creates the HUD objects of a client in code and ties them to the hub. Build makes the canvas and
 * the UIManager first, because later steps hang objects under the one and store parts in the
 * other. The chat panel is assembled inside one world.Build call and then linked to the hub
 * through callbacks that hold a handle. Placed and Label carry the shared defaults, which callers
 * override where they differ. The pointers returned in HudObjects only observe objects made in the
 * World.
 */
#include "game/ui/HudBuilder.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/text/FontLibrary.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/CanvasScaler.hpp"
#include "engine/ui/ContentSizeFitter.hpp"
#include "engine/ui/EventSystem.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/InputField.hpp"
#include "engine/ui/LayoutElement.hpp"
#include "engine/ui/RectMask.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/ScrollRect.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/VerticalLayoutGroup.hpp"

#include "game/ui/ChatPanelClick.hpp"
#include "game/ui/KitAssets.hpp"
#include "game/ui/KitStyle.hpp"
#include "game/ui/UIChat.hpp"
#include "game/ui/UIManager.hpp"
#include "game/ui/UIMessage.hpp"
#include "game/ui/UIRoots.hpp"

#include <string>

namespace game {

namespace {

const engine::Color PanelFallback = KitStyle::PanelFallback.WithAlpha(0.9f);
constexpr engine::Color RedFallback{196.0f / 255.0f, 76.0f / 255.0f, 60.0f / 255.0f, 1.0f};

// Position is an offset from the anchor point, with y pointing up: anchor {1, 1} with position
// {-6, -6} puts the logout button 6 units in from the top right corner.
engine::Object& Placed(engine::World& world, const std::string& name, engine::Object& parent, engine::Vec2 anchor,
                       engine::Vec2 position, engine::Vec2 size) {
    engine::Object& object = world.CreateObject(name, &parent);
    engine::ui::RectOf(object).Place(anchor, position, size);
    return object;
}

// Text is kept out of raycasts so that a click reaches the picture or button beneath it. Centred,
// light text is the default; the chat line and the input's text change the alignment afterwards.
engine::ui::Text& Label(engine::World& world, engine::Object& object, std::string_view font) {
    auto& text = object.Add<engine::ui::Text>();
    text.font = KitAssets::Font(world, font);
    text.color = KitStyle::LightText;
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
    // Just the text child is switched off. The holder carrying UIMessage stays active, so the
    // component is live while no toast shows.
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
    KitStyle::ApplyPicture(iconImage, KitAssets::Sprite(world, "icon_logout"), KitStyle::LightText);
    // The icon lies over the button's picture; left as a raycast target it would take the pointer
    // hit in the button's place.
    iconImage.raycastTarget = false;
    hub.logoutButton = object;
    object.SetActive(false);
    return button;
}

void BuildMatchMenu(engine::World& world, engine::Object& canvas, UIManager& hub) {
    engine::Object& menu = Placed(world, "MatchMenu", canvas, {0.5f, 1.0f}, {0.0f, -6.0f}, {64.0f, 18.0f});
    KitStyle::ApplyPicture(menu.Add<engine::ui::Image>(), KitAssets::Sprite(world, "ui_panel"), PanelFallback);
    engine::Object& icon = Placed(world, "TeamIcon", menu, {0.0f, 0.5f}, {6.0f, 0.0f}, {9.0f, 9.0f});
    KitStyle::ApplyPicture(icon.Add<engine::ui::Image>(), KitAssets::Sprite(world, "icon_team"), KitStyle::LightText);
    engine::Object& counter = Placed(world, "AliveCounter", menu, {0.5f, 0.5f}, {6.0f, 0.0f}, {44.0f, 12.0f});
    auto& text = Label(world, counter, engine::text::FontLibrary::Bold8);
    text.text = "0 / 0";
    hub.matchMenu = menu;
    hub.matchAlivePlayersText = text;
    menu.SetActive(false);
}

// ---- Chat panel ----

constexpr const char* ChatLineTemplate = "UIK_ChatLine";
// With the padding of 6 set in BuildChat, 200 by 120 leaves 188 by 108 for the rows. Header 10,
// input 14 and two gaps of 2 take 28 of that height, so the scroll view gets the remaining 80.
constexpr engine::Vec2 ChatPanelSize{200.0f, 120.0f};
/// The panel's margin once the overlay style has set it (the input's place).
constexpr float ChatStyledMargin = 2.0f;
constexpr float ChatInputHeight = 14.0f;
constexpr float ChatClickBarAlpha = 0.6f;
const engine::Color InputFallback = KitStyle::InsetFallback.WithAlpha(0.9f);

// Must run before a line is created by this name: BuildChat registers the template first and then
// gives UIChat the same name as lineTemplate. The callback takes the World from the object, so it
// captures nothing that could go stale.
void RegisterChatLineTemplate(engine::World& world) {
    world.RegisterTemplate(ChatLineTemplate, [](engine::Object& object) {
        engine::ui::RectOf(object);
        auto& text = Label(object.GetWorld(), object, engine::text::FontLibrary::Regular8);
        text.horizontalAlignment = engine::text::HorizontalAlignment::Left;
        text.verticalAlignment = engine::text::VerticalAlignment::Top;
        text.enableWordWrapping = true;
        text.hasOutline = true;
    });
}

/// The scrolled list of lines, newest at the bottom.
engine::Object& BuildChatScrollView(engine::World& world, engine::Object& panel, UIChat& chat) {
    engine::Object& view = world.CreateObject("ScrollView", &panel);
    engine::ui::RectOf(view);
    view.Add<engine::ui::LayoutElement>().flexibleHeight = 1.0f;
    auto& scroll = view.Add<engine::ui::ScrollRect>();
    engine::Object& viewport = world.CreateObject("Viewport", &view);
    engine::ui::RectOf(viewport).Stretch();
    viewport.Add<engine::ui::RectMask>();
    engine::Object& content = world.CreateObject("Messages", &viewport);
    auto& contentRect = engine::ui::RectOf(content);
    // Anchors and pivot sit on the viewport's bottom edge, so the list grows upwards as lines are
    // added and the last one stays at the bottom.
    contentRect.SetAnchors({0.0f, 0.0f}, {1.0f, 0.0f});
    contentRect.SetPivot({0.5f, 0.0f});
    // The anchors stretch across the viewport, so -4 means 4 units narrower than it. With 188
    // units available that gives 184, and the side padding of 2 below leaves 180 for the text.
    contentRect.SetSizeDelta({-4.0f, 0.0f});
    contentRect.SetAnchoredPosition({0.0f, 0.0f});
    auto& layout = content.Add<engine::ui::VerticalLayoutGroup>();
    layout.spacing = 1.0f;
    layout.childForceExpandHeight = false;
    layout.padding = {.left = 2, .right = 2, .top = 0, .bottom = 0};
    // Sets the height from the lines' preferred heights; the size delta above starts it at 0.
    content.Add<engine::ui::ContentSizeFitter>().verticalFit = engine::ui::ContentSizeFitter::FitMode::PreferredSize;
    scroll.content = contentRect;
    scroll.viewport = engine::ui::RectOf(viewport);
    chat.scrollRect = scroll;
    chat.messageParent = content;
    return view;
}

engine::ui::InputField& BuildChatInput(engine::World& world, engine::Object& panel) {
    engine::Object& object = world.CreateObject("ChatInput", &panel);
    engine::ui::RectOf(object);
    auto& sizes = object.Add<engine::ui::LayoutElement>();
    sizes.preferredHeight = ChatInputHeight;
    sizes.minHeight = ChatInputHeight;
    KitStyle::ApplyPicture(object.Add<engine::ui::Image>(), KitAssets::Sprite(world, "ui_panel_inset"), InputFallback);
    auto& field = object.Add<engine::ui::InputField>();
    engine::Object& shown = world.CreateObject("Text", &object);
    engine::ui::RectOf(shown).Stretch({4.0f, 0.0f}, {-4.0f, 0.0f});
    auto& text = Label(world, shown, engine::text::FontLibrary::Regular8);
    text.horizontalAlignment = engine::text::HorizontalAlignment::Left;
    text.enableWordWrapping = false;
    text.richText = false;  // typed text is shown as typed
    field.textComponent = text;
    return field;
}

/// A dim bar where the input opens: the overlay style leaves the panel without a picture and its
/// lines let clicks through, so this is what a click on the idle chat lands on. The open and emote
/// buttons sit over its left end; while typing, the input covers it.
void BuildChatClickBar(engine::World& world, engine::Object& panel) {
    engine::Object& bar = world.CreateObject("ChatClickBar", &panel);
    // Keeps the vertical layout group from treating the bar as a row, which would move it and take
    // height from the scroll view.
    bar.Add<engine::ui::LayoutElement>().ignoreLayout = true;
    auto& rect = engine::ui::RectOf(bar);
    rect.SetAnchors({0.0f, 0.0f}, {1.0f, 0.0f});
    rect.SetPivot({0.5f, 0.0f});
    rect.SetSizeDelta({-2.0f * ChatStyledMargin, ChatInputHeight});
    rect.SetAnchoredPosition({0.0f, ChatStyledMargin});
    auto& image = bar.Add<engine::ui::Image>();
    KitStyle::ApplyPicture(image, KitAssets::Sprite(world, "ui_panel_inset"), InputFallback);
    // Scales the alpha ApplyPicture left on the image, so it has to follow that call; an alpha of
    // 0.9 becomes 0.54.
    image.color.a *= ChatClickBarAlpha;
    bar.Add<ChatPanelClick>();
}

/// The chat panel in the lower left corner: header, line list and input. Built as one piece, so
/// the overlay wakes with its scene part in place.
UIChat& BuildChat(engine::World& world, engine::Object& canvas) {
    RegisterChatLineTemplate(world);
    // Filled in by the callback below, which captures it by reference. The dereference at the end
    // relies on Build running the callback before it returns.
    UIChat* chat = nullptr;
    world.Build(
        "UIK_Chat",
        [&world, &chat](engine::Object& panel) {
            engine::ui::RectOf(panel).Place({0.0f, 0.0f}, {6.0f, 6.0f}, ChatPanelSize);
            // Set after Place so that the lower left corner, not another point of the panel, sits
            // at {6, 6}; the panel then spans 6 to 206 across and 6 to 126 up.
            engine::ui::RectOf(panel).SetPivot({0.0f, 0.0f});
            KitStyle::ApplyPicture(panel.Add<engine::ui::Image>(), KitAssets::Sprite(world, "ui_panel"), PanelFallback);
            auto& layout = panel.Add<engine::ui::VerticalLayoutGroup>();
            layout.padding = {.left = 6, .right = 6, .top = 6, .bottom = 6};
            layout.spacing = 2.0f;
            layout.childForceExpandHeight = false;
            engine::Object& header = world.CreateObject("UIK_Header", &panel);
            engine::ui::RectOf(header);
            header.Add<engine::ui::LayoutElement>().preferredHeight = 10.0f;
            Label(world, header, engine::text::FontLibrary::Bold8).text = "CHAT";
            chat = &panel.Add<UIChat>();
            BuildChatScrollView(world, panel, *chat);
            // Created before the input, so that the input comes later among the siblings and is
            // drawn over the bar.
            BuildChatClickBar(world, panel);
            chat->inputField = BuildChatInput(world, panel);
            chat->lineTemplate = ChatLineTemplate;
        },
        {}, &canvas);
    return *chat;
}

void WireChat(UIManager& hub, UIChat& chat) {
    // The hub's callbacks may outlive the chat, so they hold a handle instead of a reference. Once
    // the chat is gone, binding a player does nothing and isChatTyping answers false.
    engine::Handle<UIChat> handle(chat);
    hub.SetBinder(UIManager::BindStep::Chat, [handle](Player& player) {
        if (UIChat* bound = handle.Get()) bound->BindPlayer(player);
    });
    hub.isChatTyping = [handle] {
        const UIChat* bound = handle.Get();
        return bound && bound->IsTyping();
    };
}

UIRoots& BuildRoots(engine::World& world) {
    engine::Object& players = world.CreateObject("Players");
    auto& roots = world.CreateObject("UIRoots").Add<UIRoots>();
    roots.PlayersRoot = players;
    return roots;
}

}  // namespace

HudObjects HudBuilder::Build(engine::World& world) {
    // On a headless World every pointer in the result is null, so callers have to test before
    // using one.
    if (world.app.IsHeadless()) return {};
    engine::ui::EventSystem::For(world);
    HudObjects hud;
    hud.canvas = &BuildCanvas(world);
    hud.hub = &world.CreateObject("UIManager").Add<UIManager>();
    hud.toast = &BuildToast(world, *hud.canvas);
    hud.logoutButton = &BuildLogoutButton(world, *hud.canvas, *hud.hub);
    BuildMatchMenu(world, *hud.canvas, *hud.hub);
    hud.chat = &BuildChat(world, *hud.canvas);
    WireChat(*hud.hub, *hud.chat);
    hud.roots = &BuildRoots(world);
    return hud;
}

}  // namespace game
