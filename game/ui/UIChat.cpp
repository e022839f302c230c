/*
 * Runs the chat overlay: a list of lines that fade with age, an input field that takes turns with
 * an open button, and a menu of emotes. Awake and Start prepare the scene's widgets and build the
 * buttons in code; BindPlayer then supplies the local player's chat, without which typing cannot
 * start. StartTyping and StopTyping switch isTyping, and Update shows either the field or the
 * button row from that flag. SendMessage sorts the typed text into leave command, emote or chat
 * message and passes it on as a command. AddMessage puts in a line, to which a ChatLine component
 * adds the fading and a dark plate.
 */
#include "game/ui/UIChat.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/math/MathUtil.hpp"
#include "engine/strings/WhiteSpace.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/CanvasGroup.hpp"
#include "engine/ui/EventSystem.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/InputField.hpp"
#include "engine/ui/LayoutElement.hpp"
#include "engine/ui/LayoutRebuilder.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/ScrollRect.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/VerticalLayoutGroup.hpp"

#include "game/chat/Emotes.hpp"
#include "game/chat/LocalPlayerChat.hpp"
#include "game/input/GameInput.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/player/Player.hpp"
#include "game/ui/KitAssets.hpp"
#include "game/ui/SceneInstance.hpp"

#include <algorithm>
#include <cctype>
#include <map>
#include <vector>

namespace game {
namespace {

namespace ui = engine::ui;
using engine::Vec2;

// Its alpha is the plate's full strength; ChatLine::LateUpdate scales it down as the line fades.
constexpr engine::Color BackingColor{0.06f, 0.05f, 0.04f, UIChat::ChatLine::BackingAlpha};
constexpr engine::Color ButtonFallback{0.12f, 0.10f, 0.14f, 0.80f};
constexpr engine::Color IconGold{0.949f, 0.769f, 0.353f, 1.0f};
constexpr float ButtonAlpha = 0.85f;
constexpr const char* ButtonStyle = "ui_btn_dark";

/// The sizes of the open button and the emote menu, desktop or touch.
struct OverlaySizes {
    Vec2 button;
    // Screen units per pixel of an emote picture. BuildEmoteButton also reads a value above 1 as
    // touch mode, so the desktop scale must not exceed 1.
    float iconScale;
    Vec2 speechIcon;
    Vec2 emoteIcon;
    // Distance from one cell's left edge to the next. It has to equal cellSize plus gap: 18 + 2 =
    // 20 on the desktop, 28 + 3 = 31 on touch.
    float cellStep;
    float cellSize;
    float gap;
};

OverlaySizes SizesFor(bool isTouch) {
    if (isTouch) return {{32.0f, 24.0f}, 2.0f, {20.0f, 16.0f}, {18.0f, 16.0f}, 31.0f, 28.0f, 3.0f};
    return {{20.0f, 16.0f}, 1.0f, {10.0f, 8.0f}, {9.0f, 8.0f}, 20.0f, 18.0f, 2.0f};
}

// Compares byte by byte. The size test comes first because std::equal reads as many bytes from b
// as a has. The casts matter since std::tolower is undefined for negative char values.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

/// The dark kit picture of the chat's buttons, swapping sprites where the kit has a pressed one.
void DressButton(engine::World& world, ui::Button& button, ui::Image& image) {
    engine::SpritePtr normal = KitAssets::Sprite(world, std::string(ButtonStyle) + "_normal");
    // Noted before the sprite is moved into the image, as the pointer can no longer be tested
    // afterwards.
    const bool hasSprite = normal != nullptr;
    // Slicing needs a border that marks the fixed edges; a sprite without one is drawn whole.
    image.type = normal && !normal->border.IsZero() ? ui::Image::Type::Sliced : ui::Image::Type::Simple;
    image.sprite = std::move(normal);
    image.color = hasSprite ? engine::Color{1.0f, 1.0f, 1.0f, ButtonAlpha} : ButtonFallback;
    button.targetGraphic = image;
    engine::SpritePtr pressed = KitAssets::Sprite(world, std::string(ButtonStyle) + "_pressed");
    // Without both pictures there is nothing to swap, so the button keeps its default transition.
    // The hover sprite is not required.
    if (!hasSprite || !pressed) return;
    button.transition = ui::Selectable::Transition::SpriteSwap;
    button.spriteState.highlightedSprite = KitAssets::Sprite(world, std::string(ButtonStyle) + "_hover");
    button.spriteState.pressedSprite = std::move(pressed);
}

// Centres the icon on its parent, one unit up. It takes no raycasts, so a click on the picture
// reaches the button beneath.
void AddIcon(engine::Object& parent, engine::SpritePtr sprite, Vec2 size, engine::Color tint) {
    engine::Object& icon = parent.GetWorld().CreateObject("Icon", &parent);
    ui::RectOf(icon).Place({0.5f, 0.5f}, {0.0f, 1.0f}, size);
    auto& image = icon.Add<ui::Image>();
    image.sprite = std::move(sprite);
    image.color = tint;
    image.raycastTarget = false;
}

/// A small dark button at the left middle of `parent`, with a centred icon.
ui::Button& SmallButton(engine::Object& parent, std::string name, Vec2 position, Vec2 size, engine::SpritePtr icon,
                        Vec2 iconSize) {
    engine::World& world = parent.GetWorld();
    engine::Object& object = world.CreateObject(std::move(name), &parent);
    auto& rect = ui::RectOf(object);
    rect.Place({0.0f, 0.5f}, position, size);
    // With the pivot on the left middle, the position given by the caller is that of the button's
    // left edge, whatever its width.
    rect.SetPivot({0.0f, 0.5f});
    auto& image = object.Add<ui::Image>();
    auto& button = object.Add<ui::Button>();
    DressButton(world, button, image);
    button.navigation = ui::Selectable::Navigation::None;
    AddIcon(object, std::move(icon), iconSize, engine::Color::White);
    return button;
}

}  // namespace

// ---- Lines ----

float UIChat::ChatLine::Strength(double now, double born, bool showAll) {
    if (showAll) return 1.0f;
    // Gives 1 until the line is VisibleSeconds old, then falls in a straight line to 0 over
    // FadeSeconds. Halfway through the fade the result is 0.5; the clamp catches younger and older
    // lines.
    return engine::math::Clamp01(static_cast<float>(1.0 - (now - born - VisibleSeconds) / FadeSeconds));
}

// Sets up the fading of one line and creates its dark plate. The plate is a sibling of the line,
// not a child, so it has to be moved, faded and destroyed separately.
void UIChat::ChatLine::Awake() {
    engine::Object& line = GetObject();
    engine::World& world = GetWorld();
    born = world.GetTime().unscaledTime;
    text = line.Get<ui::Text>();
    if (text) text->raycastTarget = false;
    group = &line.Add<ui::CanvasGroup>();
    group->blocksRaycasts = false;
    engine::Object& plate = world.CreateObject("ChatLineBacking", line.Parent());
    // Taking over the line's index puts the plate in front of it in the sibling order, so it is
    // drawn behind the text. Ignoring the layout keeps it from taking up a row of its own.
    plate.SetSiblingIndex(line.SiblingIndex());
    plate.Add<ui::LayoutElement>().ignoreLayout = true;
    auto& image = plate.Add<ui::Image>();
    image.color = BackingColor;
    image.raycastTarget = false;
    backing = plate;
    backingImg = image;
}

// Runs late in the frame so that the plate follows the line's current place and size.
void UIChat::ChatLine::LateUpdate() {
    const UIChat* chat = Instance(GetWorld());
    const float a = Strength(GetWorld().GetTime().unscaledTime, born, chat && chat->ShowAll());
    if (group) group->alpha = a;
    if (!backing) return;
    const auto& lineRect = ui::RectOf(GetObject());
    auto& plate = ui::RectOf(*backing.Get());
    const Vec2 size = lineRect.Size();
    // The plate covers the text rather than the full row, but is no wider than the row when a long
    // text wraps.
    const float width = std::min(size.x, text ? text->PreferredWidth() : size.x);
    plate.SetAnchors(lineRect.AnchorMin(), lineRect.AnchorMax());
    plate.SetPivot({0.0f, lineRect.Pivot().y});
    plate.SetSizeDelta({width + 4.0f, size.y + 1.0f});
    // Finds the line's left edge from its pivot and goes 2 further left. With x 100, width 200 and
    // pivot 0.5 the edge is at 0 and the plate starts at -2; for a text 60 wide it is 64 wide and
    // ends at 62, so both sides have a margin of 2.
    plate.SetAnchoredPosition(lineRect.AnchoredPosition() - Vec2{2.0f + size.x * lineRect.Pivot().x, 0.0f});
    // The line's canvas group does not reach a sibling, so the plate's alpha is set here from the
    // same strength.
    if (backingImg) backingImg->color.a = BackingAlpha * a;
    backing->SetActive(a > 0.01f);
}

void UIChat::ChatLine::OnDestroy() {
    // As a sibling the plate would outlive its line, so it is removed along with it.
    if (backing) GetWorld().Destroy(*backing.Get());
}

// ---- Overlay ----

UIChat* UIChat::Instance(const engine::World& world) { return SceneInstance<UIChat>::Get(world); }

LocalPlayerChat* UIChat::BoundChat() const { return player.Get(); }

double UIChat::Now() const { return GetWorld().GetTime().unscaledTime; }

// Registers the overlay first, so Instance works even if no input field is assigned.
void UIChat::Awake() {
    SceneInstance<UIChat>::Set(*this);
    if (!inputField) return;
    inputField->GetObject().SetActive(true);
    inputField->SetTextWithoutNotify("");
    inputField->characterLimit = MaxChatLength;
    inputField->onSubmit.AddListener([this](const std::string&) {
        // In touch mode the field's own submit sends the message. On the desktop Update watches
        // the Return key instead, so this listener stays out of it.
        if (GameInput::TouchMode(GetWorld()) && LocalPlayerChat::LocalInstance(GetWorld())) SendMessage();
    });
}

void UIChat::Start() { ApplyOverlayStyle(); }

// Turns the scene's chat panel into a bare overlay. The open button is built before the field is
// hidden for the first time.
void UIChat::ApplyOverlayStyle() {
    if (!scrollRect) return;
    engine::Object* stop = GetObject().Parent();
    // Walks from the scroll view's parent upwards and stops below this object's parent, so
    // surrounding panels keep their look. Each step removes the background, hides a header under
    // either of two names and tightens the padding.
    for (engine::Object* object = scrollRect->GetObject().Parent(); object && object != stop;
         object = object->Parent()) {
        if (auto* image = object->Get<ui::Image>()) image->SetEnabled(false);
        engine::Object* header = object->FindChild("UIK_Header");
        if (!header) header = object->FindChild("Header");
        if (header) header->SetActive(false);
        if (auto* layout = object->Get<ui::VerticalLayoutGroup>())
            layout->padding = {.left = 2, .right = 2, .top = 2, .bottom = 2};
    }
    // The list is moved by code alone, to its newest line. With raycasts off below, clicks on the
    // lines pass through to what lies behind.
    scrollRect->vertical = false;
    for (ui::Graphic* graphic : scrollRect->GetObject().GetAllInChildren<ui::Graphic>(true))
        graphic->raycastTarget = false;
    BuildOpenButton();
    if (inputField) inputField->GetObject().SetActive(false);
}

engine::SpritePtr UIChat::SpeechSprite(engine::World& world) {
    struct Cached {
        engine::SpritePtr sprite;
    };
    // Held as a service of the world, so the picture is built once per world and shared
    // afterwards. Its pixels are white so that the icon's tint gives the colour.
    Cached& cached = world.Service<Cached>();
    if (!cached.sprite) {
        cached.sprite = engine::SpriteFromRows({".########.", "##########", "##########", "##########", "##########",
                                                ".########.", "..##......", "..#......."},
                                               {{'#', {255, 255, 255, 255}}}, "SpeechIcon");
    }
    return cached.sprite;
}

// Builds the row that stands in for the input field while nobody types. The first test makes
// repeated calls harmless.
void UIChat::BuildOpenButton() {
    if (openButton || !inputField) return;
    engine::World& world = GetWorld();
    const OverlaySizes sizes = SizesFor(GameInput::TouchMode(world));
    engine::Object& input = inputField->GetObject();
    engine::Object& row = world.CreateObject("ChatOpenButton", input.Parent());
    // Same parent and index as the input field, so when Update swaps the two, the row appears in
    // the field's place.
    row.SetSiblingIndex(input.SiblingIndex());
    ui::RectOf(row);
    auto& layout = row.Add<ui::LayoutElement>();
    // Minimum and preferred height are equal, so the layout cannot squeeze the row below the
    // height of its buttons.
    layout.preferredHeight = sizes.button.y;
    layout.minHeight = sizes.button.y;
    layout.flexibleWidth = 0.0f;
    openButton = row;

    engine::Object& buttonObject = world.CreateObject("Button", &row);
    auto& rect = ui::RectOf(buttonObject);
    rect.Place({0.0f, 0.5f}, {}, sizes.button);
    rect.SetPivot({0.0f, 0.5f});
    auto& image = buttonObject.Add<ui::Image>();
    auto& button = buttonObject.Add<ui::Button>();
    DressButton(world, button, image);
    button.onClick.AddListener([this] { StartTyping(); });
    AddIcon(buttonObject, SpeechSprite(world), sizes.speechIcon, IconGold);
    BuildEmoteButton(row, sizes.button.x, sizes.button.y, sizes.iconScale);
}

void UIChat::BuildEmoteButton(engine::Object& row, float buttonWidth, float buttonHeight, float iconScale) {
    engine::World& world = GetWorld();
    const OverlaySizes sizes = SizesFor(iconScale > 1.0f);
    // Picks the picture for the menu button; if there is no emote of that name, the first one
    // serves.
    int lol = Emotes::IndexOf("lol");
    if (lol < 0) lol = 0;
    ui::Button& toggle = SmallButton(row, "EmoteButton", {buttonWidth + 3.0f, 0.0f}, {buttonWidth, buttonHeight},
                                     Emotes::Icon(world, lol), sizes.emoteIcon);
    toggle.onClick.AddListener([this] { ToggleEmoteMenu(); });

    // A child of the row, so it disappears with the row while the player types.
    engine::Object& menu = world.CreateObject("EmoteMenu", &row);
    auto& rect = ui::RectOf(menu);
    // The bottom edge lies 2 above the button: half its height plus 2, which is 10 on the desktop.
    // The width drops the gap after the last cell; three desktop cells would take 3 * 20 - 2 = 58.
    rect.Place({0.0f, 0.5f}, {0.0f, buttonHeight * 0.5f + 2.0f},
               {sizes.cellStep * static_cast<float>(Emotes::Count) - sizes.gap, sizes.cellSize});
    rect.SetPivot({0.0f, 0.0f});
    for (std::size_t i = 0; i < Emotes::Count; ++i) {
        const Emotes::Def& def = Emotes::All()[i];
        // The size comes from the emote's pixel rows, with the first row giving the width. A
        // picture of 9 by 8 pixels becomes 18 by 16 at touch scale.
        const Vec2 iconSize{static_cast<float>(def.rows.front().size()) * iconScale,
                            static_cast<float>(def.rows.size()) * iconScale};
        ui::Button& cell =
            SmallButton(menu, "Emote_" + std::string(def.name), {sizes.cellStep * static_cast<float>(i), 0.0f},
                        {sizes.cellSize, sizes.cellSize}, Emotes::Icon(world, static_cast<int>(i)), iconSize);
        // The index is captured by value, because the loop variable is gone by the time of a
        // click.
        cell.onClick.AddListener([this, i] { SendEmote(static_cast<int>(i)); });
    }
    menu.SetActive(false);
    emoteMenu = menu;
    // How far the lines rise while the menu is open: 20 on the desktop, 31 on touch.
    emoteMenuLift = static_cast<int>(sizes.cellSize + sizes.gap);
}

void UIChat::ToggleEmoteMenu() {
    if (emoteMenu) ShowEmoteMenu(!emoteMenu->IsActiveSelf());
}

// The menu opens over the bottom of the line list, so the lines move up by its height meanwhile
// and the newest stay readable.
void UIChat::ShowEmoteMenu(bool isShown) {
    // Returning when nothing changes keeps the padding balanced: the lift is added once on opening
    // and taken off once on closing. Without this test, two closings in a row would push the lines
    // too low.
    if (!emoteMenu || emoteMenu->IsActiveSelf() == isShown) return;
    emoteMenu->SetActive(isShown);
    auto* lines = messageParent ? messageParent->Get<ui::VerticalLayoutGroup>() : nullptr;
    if (!lines) return;
    lines->padding.bottom += isShown ? emoteMenuLift : -emoteMenuLift;
    // The layout is rebuilt at once, so the scroll to the bottom below works with the new height.
    ui::LayoutRebuilder::ForceRebuildLayoutImmediate(ui::RectOf(*messageParent.Get()));
    if (scrollRect) scrollRect->SetVerticalNormalizedPosition(0.0f);
}

// The menu closes after a choice, even when there is no local chat to send the emote.
void UIChat::SendEmote(int index) {
    if (LocalPlayerChat* chat = LocalPlayerChat::LocalInstance(GetWorld())) {
        chat->CmdEmote(static_cast<std::uint8_t>(index));
    }
    ShowEmoteMenu(false);
}

void UIChat::BindPlayer(Player& bound) {
    LocalPlayerChat* chat = bound.GetObject().Get<LocalPlayerChat>();
    // Ignores other players, so an earlier binding stays in place when one of them is passed in.
    if (chat && chat->IsLocalPlayer()) player = chat;
}

// Reads the keys, ends typing when the focus is lost, then shows either the field or the button
// row.
void UIChat::Update() {
    engine::World& world = GetWorld();
    const auto& input = world.Service<engine::input::Input>();
    if (!isTyping) {
        if (input.GetKeyDown(engine::input::KeyCode::Return)) {
            StartTyping();
            return;
        }
    } else {
        // SendMessage stops typing by itself, and an empty field sends nothing, so Return also
        // serves to close the field. Escape drops the text.
        if (input.GetKeyDown(engine::input::KeyCode::Return)) SendMessage();
        if (input.GetKeyDown(engine::input::KeyCode::Escape)) StopTyping();
    }
    // The field may not report focus right after it is activated, so a missing focus counts only
    // once FocusGraceSeconds have passed since typing began.
    if (isTyping && inputField && !inputField->IsFocused() && Now() - typingSince > FocusGraceSeconds) StopTyping();
    if (inputField) inputField->GetObject().SetActive(isTyping);
    if (openButton) openButton->SetActive(!isTyping);
}

// Needs a bound player, since others are told about the typing through it. The emote menu is
// closed first, which also takes back the lift of the lines.
void UIChat::StartTyping() {
    if (!player) return;
    ShowEmoteMenu(false);
    isTyping = true;
    typingSince = Now();
    player->CmdSetTyping(true);
    if (!inputField) return;
    engine::Object& input = inputField->GetObject();
    // Activated here rather than left to Update, because the field is selected and focused in this
    // same call.
    input.SetActive(true);
    inputField->SetTextWithoutNotify("");
    ui::EventSystem::For(GetWorld()).SetSelectedGameObject(&input);
    inputField->ActivateInputField();
}

// Shared by StopTyping and Reset. The selection is cleared even when there is no input field.
void UIChat::ReleaseInput() {
    if (inputField) {
        inputField->SetTextWithoutNotify("");
        inputField->DeactivateInputField();
    }
    ui::EventSystem::For(GetWorld()).SetSelectedGameObject(nullptr);
}

void UIChat::StopTyping() {
    isTyping = false;
    ReleaseInput();
    if (player) player->CmdSetTyping(false);
}

void UIChat::SendMessage() {
    // A trimmed copy, so clearing the field later does not touch it. Text of nothing but white
    // space ends up empty and is not sent.
    const std::string text = inputField ? engine::strings::Trim(inputField->GetText()) : std::string();
    LocalPlayerChat* chat = LocalPlayerChat::LocalInstance(GetWorld());
    // Commands are tested before plain text, so neither the leave command nor an emote command
    // shows up as a chat message. The leave command works in any letter case.
    if (EqualsIgnoringCase(text, LeaveCommand)) {
        LobbyPlayer* lobbyPlayer = player ? player->GetObject().Get<LobbyPlayer>() : nullptr;
        if (lobbyPlayer) lobbyPlayer->CmdLeaveParty();
    } else if (const int emote = Emotes::FromChatCommand(text); emote >= 0) {
        if (chat) chat->CmdEmote(static_cast<std::uint8_t>(emote));
    } else if (!text.empty() && chat) {
        chat->CmdSendChatMessage(text);
    }
    if (inputField) inputField->SetTextWithoutNotify("");
    StopTyping();
}

void UIChat::OnSendButtonClicked() {
    if (player && LocalPlayerChat::LocalInstance(GetWorld())) SendMessage();
}

// Adds one line at the end of the list, drops the oldest ones above the limit and scrolls down.
void UIChat::AddMessage(const std::string& text) {
    if (!messageParent) return;
    engine::Object* line = GetWorld().Instantiate(lineTemplate, {}, messageParent.Get());
    if (!line) return;
    // The text is set before ChatLine is added, so the line has its content when the component
    // starts to measure it.
    if (auto* shown = line->Get<ui::Text>()) shown->text = text;
    line->Add<ChatLine>();
    int count = 0;
    // Works on a copy of the list, as destroying lines may change the original.
    const std::vector<engine::Object*> children = messageParent->Children();
    // Counts from the newest end, so with MaxMessages + 1 lines it is the oldest that goes. Plates
    // have no ChatLine and are not counted; lines already destroyed are passed over too.
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
        if (!(*child)->Get<ChatLine>() || (*child)->IsDestroyed()) continue;
        if (++count > MaxMessages) GetWorld().Destroy(**child);
    }
    ui::LayoutRebuilder::ForceRebuildLayoutImmediate(ui::RectOf(*messageParent.Get()));
    if (scrollRect) scrollRect->SetVerticalNormalizedPosition(0.0f);
}

// Empties the list, plates included, and ends typing, but keeps the bound player. Unlike
// StopTyping it also hides the speech bubble.
void UIChat::Reset() {
    if (messageParent) {
        const std::vector<engine::Object*> children = messageParent->Children();
        for (engine::Object* child : children) GetWorld().Destroy(*child);
    }
    isTyping = false;
    ReleaseInput();
    if (player) {
        player->CmdSetTyping(false);
        player->HideSpeechBubble();
    }
}

}  // namespace game
