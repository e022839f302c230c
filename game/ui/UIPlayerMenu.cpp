/*
 * Opens a small menu for another lobby player, with blocking and reporting. AttachRow makes a list
 * row clickable, and the click goes through Open, which builds the menu once and then points it at
 * the chosen name. The panel switches between a main row and a row of report reasons, with one
 * status line that each step rewrites. A report runs as a coroutine, and its success sets closeAt,
 * on which Update later closes the menu. Closing only hides the canvas, so the component and its
 * target name stay.
 */
#include "game/ui/UIPlayerMenu.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/json/Json.hpp"
#include "engine/text/RichText.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/CanvasGroup.hpp"
#include "engine/ui/CanvasScaler.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"
#include "engine/web/WorldWeb.hpp"

#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkIdentity.hpp"

#include "game/audio/GameAudio.hpp"
#include "game/chat/ChatModeration.hpp"
#include "game/dto/ReportBody.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/network/BackendConfig.hpp"
#include "game/network/ClientSession.hpp"
#include "game/ui/SceneInstance.hpp"
#include "game/ui/UILobby.hpp"
#include "game/ui/UIPartyInvite.hpp"

#include <cctype>

namespace game {
namespace {

namespace ui = engine::ui;
using engine::Vec2;

constexpr engine::Color PanelFallback{0.10f, 0.08f, 0.07f, 0.97f};
constexpr Vec2 PanelSize{232.0f, 84.0f};

// A strip across the panel's full width, 20 high and 10 above its bottom. Both button rows get
// this same place, so just one of them may be shown at a time.
engine::Object& Row(engine::Object& panel, std::string name) {
    engine::Object& row = panel.GetWorld().CreateObject(std::move(name), &panel);
    auto& rect = ui::RectOf(row);
    rect.SetAnchors({0.0f, 0.0f}, {1.0f, 0.0f});
    rect.SetPivot({0.5f, 0.0f});
    rect.SetSizeDelta({0.0f, 20.0f});
    rect.SetAnchoredPosition({0.0f, 10.0f});
    return row;
}

// The distance top is measured downwards from the panel's upper edge. The width is the panel's
// less 12, a margin of 6 on each side.
ui::Text& TopLine(engine::Object& panel, std::string name, const engine::text::Font* font, int size,
                  engine::Color color, float top, float height) {
    ui::Text& text = UIPartyInvite::NewText(panel, std::move(name), "", font, size, color);
    auto& rect = ui::RectOf(text.GetObject());
    rect.SetAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
    rect.SetPivot({0.5f, 1.0f});
    rect.SetSizeDelta({-12.0f, height});
    rect.SetAnchoredPosition({0.0f, -top});
    text.richText = false;  // names and backend answers are shown as they are
    return text;
}

}  // namespace

UIPlayerMenu* UIPlayerMenu::Instance(const engine::World& world) { return SceneInstance<UIPlayerMenu>::Get(world); }

// May be called again on the same row: it reuses the image, button and group it finds and
// refreshes the name, the click and the dimming.
void UIPlayerMenu::AttachRow(engine::Object& row, LobbyPlayer& rowPlayer, const std::string& playerName) {
    engine::World& world = row.GetWorld();
    // The local player, bots and players without a name get no menu.
    if (rowPlayer.IsLocalPlayer() || rowPlayer.isBot.Get() || playerName.empty()) return;
    auto* image = row.Get<ui::Image>();
    if (!image) {
        image = &row.Add<ui::Image>();
        // Fully transparent: it is there to give the button a surface that receives clicks,
        // without changing the row's look.
        image->color = engine::Color{1.0f, 1.0f, 1.0f, 0.0f};
    }
    image->raycastTarget = true;
    auto* button = row.Get<ui::Button>();
    if (!button) {
        button = &row.Add<ui::Button>();
        button->transition = ui::Selectable::Transition::None;
        button->targetGraphic = *image;
        button->navigation = ui::Selectable::Navigation::None;
    }
    // Without this a reused row would open the menu once for each name it had been given. The new
    // listener holds its own copy of the name, while the World is held by reference and must
    // outlive the row.
    button->onClick.RemoveAllListeners();
    button->onClick.AddListener([&world, playerName] { Open(world, playerName); });
    auto* group = row.Get<ui::CanvasGroup>();
    if (!group) group = &row.Add<ui::CanvasGroup>();
    // Written for both states, so a row returns to full strength once the player is unblocked. The
    // group dims the row's children along with it.
    group->alpha = ChatModeration::Of(world).IsBlocked(playerName) ? BlockedRowAlpha : 1.0f;
}

void UIPlayerMenu::Open(engine::World& world, const std::string& playerName) {
    UIPlayerMenu* menu = Instance(world);
    if (!menu) {
        menu = &world.CreateObject("UIPlayerMenu").Add<UIPlayerMenu>();
        SceneInstance<UIPlayerMenu>::Set(*menu);
        menu->Build();
    }
    menu->Show(playerName);
}

// Makes the canvas, the backdrop, the panel and both button rows once, and ends with the menu
// closed and the main row selected.
void UIPlayerMenu::Build() {
    engine::World& world = GetWorld();
    const UIPartyInvite::Fonts& fonts = UIPartyInvite::LoadAssets(world);
    engine::Object& canvasObject = world.CreateObject("PlayerMenuCanvas", &GetObject());
    auto& canvas = canvasObject.Add<ui::Canvas>();
    canvas.sortingOrder = SortingOrder;
    canvas.isPixelPerfect = true;
    canvasObject.Add<ui::CanvasScaler>();  // 640 × 360, matching the width
    ui::RectOf(canvasObject);
    canvasGo = canvasObject;

    // Made before the panel, so it lies beneath it: a click outside the panel lands here and
    // closes the menu.
    engine::Object& backdrop = world.CreateObject("Backdrop", &canvasObject);
    ui::RectOf(backdrop).Stretch();
    auto& shade = backdrop.Add<ui::Image>();
    shade.color = engine::Color{0.0f, 0.0f, 0.0f, 0.35f};
    auto& backdropButton = backdrop.Add<ui::Button>();
    backdropButton.transition = ui::Selectable::Transition::None;
    backdropButton.targetGraphic = shade;
    backdropButton.onClick.AddListener([this] { Close(); });

    engine::Object& box = world.CreateObject("Panel", &canvasObject);
    ui::RectOf(box).Place({0.5f, 0.5f}, {}, PanelSize);
    engine::SpritePtr picture = UIPartyInvite::Kit(world, "ui_panel");
    auto& image = box.Add<ui::Image>();
    // Read before the move below, which leaves picture empty.
    image.type = picture && !picture->border.IsZero() ? ui::Image::Type::Sliced : ui::Image::Type::Simple;
    image.color = picture ? engine::Color::White : PanelFallback;
    image.sprite = std::move(picture);
    panel = box;

    // The title takes 6 to 24 from the top and the status 28 to 40, so the two do not overlap. The
    // title drops to the small font when the big one is missing.
    title = TopLine(box, "Title", fonts.big ? fonts.big : fonts.small, fonts.big ? 16 : 8, GoldColor, 6.0f, 18.0f);
    status = TopLine(box, "Status", fonts.small, 8, MutedColor, 28.0f, 12.0f);

    // The three buttons are 66 wide with centres 72 apart, which leaves 6 between them.
    engine::Object& main = Row(box, "Main");
    ui::Button& block =
        UIPartyInvite::MakeButton(main, "Block", "BLOCK", "ui_btn_dark", {-72.0f, 0.0f}, {66.0f, 20.0f}, true);
    block.onClick.AddListener([this] { ToggleBlock(); });
    // Kept because ShowMain switches this button between BLOCK and UNBLOCK.
    blockLabel = *block.GetObject().GetInChildren<ui::Text>();
    UIPartyInvite::MakeButton(main, "Report", "REPORT", "ui_btn_red", {0.0f, 0.0f}, {66.0f, 20.0f}, true)
        .onClick.AddListener([this] { ShowReasons(); });
    UIPartyInvite::MakeButton(main, "Close", "CLOSE", "ui_btn_dark", {72.0f, 0.0f}, {66.0f, 20.0f}, true)
        .onClick.AddListener([this] { Close(); });
    mainRow = main;

    // The reason strings given to Report go into the report's body as they are, so they are data
    // for the backend and not display text. CHEATING gets 54 units instead of 50 for its longer
    // word.
    engine::Object& reasons = Row(box, "Reasons");
    UIPartyInvite::MakeButton(reasons, "Chat", "CHAT", "ui_btn_red", {-81.0f, 0.0f}, {50.0f, 20.0f}, true)
        .onClick.AddListener([this] { Report("chat"); });
    UIPartyInvite::MakeButton(reasons, "Cheat", "CHEATING", "ui_btn_red", {-27.0f, 0.0f}, {54.0f, 20.0f}, true)
        .onClick.AddListener([this] { Report("cheating"); });
    UIPartyInvite::MakeButton(reasons, "Other", "OTHER", "ui_btn_red", {27.0f, 0.0f}, {50.0f, 20.0f}, true)
        .onClick.AddListener([this] { Report("other"); });
    UIPartyInvite::MakeButton(reasons, "Back", "BACK", "ui_btn_dark", {81.0f, 0.0f}, {50.0f, 20.0f}, true)
        .onClick.AddListener([this] { ShowMain(); });
    reasonRow = reasons;
    reasons.SetActive(false);
    canvasObject.SetActive(false);
}

void UIPlayerMenu::SetStatus(const std::string& text, engine::Color color) {
    if (!status) return;
    status->text = text;
    status->color = color;
}

void UIPlayerMenu::Show(const std::string& playerName) {
    // Must be set before ShowMain, which looks up the block state by this name.
    targetName = playerName;
    if (title) title->text = playerName;
    ShowMain();
    // Cancels a close still pending from an earlier report, which would otherwise shut the menu
    // just opened.
    closeAt = -1.0;
    if (canvasGo) canvasGo->SetActive(true);
    GameAudio::Play(GetWorld(), "ui_open", 0.4f, 0.0f);
}

bool UIPlayerMenu::IsOpen() const { return canvasGo && canvasGo->IsActiveSelf(); }

// Brings the panel to its first page for the current target. It serves a fresh opening, BACK and
// the refresh after a block, and it overwrites the status line.
void UIPlayerMenu::ShowMain() {
    const bool isBlocked = ChatModeration::Of(GetWorld()).IsBlocked(targetName);
    if (blockLabel) blockLabel->text = isBlocked ? "UNBLOCK" : "BLOCK";
    SetStatus(isBlocked ? "You have blocked this player." : "Block hides their chat, emotes and invites.", MutedColor);
    if (mainRow) mainRow->SetActive(true);
    if (reasonRow) reasonRow->SetActive(false);
}

void UIPlayerMenu::ToggleBlock() {
    ChatModeration& moderation = ChatModeration::Of(GetWorld());
    const bool wasBlocked = moderation.IsBlocked(targetName);
    moderation.SetBlocked(targetName, !wasBlocked);
    // The list is refreshed after the change so that its rows can show the new state.
    if (UILobby* lobby = UILobby::Instance(GetWorld())) lobby->UpdatePlayerList();
    // Has to come before SetStatus, since it writes its own status and would replace the
    // confirmation.
    ShowMain();
    if (wasBlocked) {
        SetStatus(targetName + " is unblocked.", TextColor);
    } else {
        SetStatus(targetName + " is blocked.", GoldColor);
    }
}

void UIPlayerMenu::ShowReasons() {
    if (mainRow) mainRow->SetActive(false);
    if (reasonRow) reasonRow->SetActive(true);
    SetStatus("What is the problem?", TextColor);
}

void UIPlayerMenu::Report(const std::string& reason) {
    // One report at a time: further clicks are ignored until the running request is done and
    // ReportRoutine clears the flag.
    if (sending) return;
    sending = true;
    StartCoroutine(ReportRoutine(reason));
}

// Chooses between the backend's own words and a general text. The answer is shown only for codes
// 400 to 499, and only if it is not empty, is shorter than ShortBodyLimit and does not look like a
// JSON object.
std::string UIPlayerMenu::FailureMessage(int statusCode, std::string_view body) {
    // Skips leading white space, so an object that begins after a line break is still recognised
    // by its brace.
    std::size_t start = 0;
    while (start < body.size() && std::isspace(static_cast<unsigned char>(body[start])) != 0) ++start;
    const bool isShortText =
        !body.empty() && body.size() < ShortBodyLimit && (start == body.size() || body[start] != '{');
    if (statusCode < 400 || statusCode > 499 || !isShortText) return FailureText;
    std::string_view shown = body;
    // Strips the quotes of a JSON string, at most one at each end: a 429 with "Too many reports"
    // in quotes is shown without them. Escapes inside the text are left as they are.
    if (!shown.empty() && shown.front() == '"') shown.remove_prefix(1);
    if (!shown.empty() && shown.back() == '"') shown.remove_suffix(1);
    return std::string(shown);
}

// The reason is taken by value because the coroutine continues after its caller's string is gone.
engine::Task UIPlayerMenu::ReportRoutine(std::string reason) {
    SetStatus("Sending\u2026", MutedColor);
    engine::World& world = GetWorld();
    // The name and the recent lines are copied before the wait, so opening the menu for someone
    // else meanwhile does not change what is sent.
    const dto::ReportBody body{
        .Name = targetName, .Reason = reason, .Context = ChatModeration::Of(world).RecentLines(targetName)};
    const ClientSession& session = ClientSession::Of(world);
    BackendConfig::Headers headers = BackendConfig::SessionHeaders(session.Token(), session.Session());
    engine::web::WebRequestPtr request = engine::web::WebClientOf(world).PostJson(
        BackendConfig::Of(world).Report(), engine::json::ToJson(body), headers, ReportTimeoutSeconds);
    // The raw pointer stays valid because request lives in the coroutine until it ends, which is
    // after the wait.
    const engine::web::WebRequest* pending = request.get();
    co_await engine::WaitUntil([pending] { return pending->IsDone(); });
    // Cleared for both outcomes. After a failure the reasons are still there, so the player can
    // try again.
    sending = false;
    if (request->IsSuccess()) {
        // The main row is already hidden by now, so the title and the thanks are what remains
        // until the menu closes itself.
        if (reasonRow) reasonRow->SetActive(false);
        SetStatus("Thanks! Your report was sent.", GoldColor);
        closeAt = world.GetTime().unscaledTime + CloseAfterSuccessSeconds;
        co_return;
    }
    SetStatus(FailureMessage(static_cast<int>(request->Status()), request->Body()), RedColor);
}

void UIPlayerMenu::Update() {
    if (!IsOpen()) return;
    const bool isEscape = GetWorld().Service<engine::input::Input>().GetKeyDown(engine::input::KeyCode::Escape);
    // A closeAt of -1 means that no close is planned, which is why the time is compared only when
    // it is above zero.
    if (isEscape || (closeAt > 0.0 && GetWorld().GetTime().unscaledTime >= closeAt)) Close();
}

void UIPlayerMenu::Close() {
    if (canvasGo) canvasGo->SetActive(false);
    closeAt = -1.0;
}

}  // namespace game
