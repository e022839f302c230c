/*
 * Builds the account page out of kit widgets and runs its two requests, the password change and
 * the account deletion. Open creates the window if there is none, using the login screen's name
 * field as the pattern for the password fields, and Show then puts it in a fresh state. The two
 * action buttons run their checks first and start a coroutine when these pass; the coroutine posts
 * JSON and writes the outcome to the status line. The flag busy is shared by both, so a second
 * request cannot start while one is pending, and confirmUntil carries the armed state of the
 * deletion between taps. Update closes the window and lets that armed state lapse.
 */
#include "game/ui/UIAccountWindow.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/json/Json.hpp"
#include "engine/log/Log.hpp"
#include "engine/strings/Utf8.hpp"
#include "engine/strings/Wipe.hpp"
#include "engine/text/RichText.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/InputField.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"
#include "engine/web/WorldWeb.hpp"

#include "game/audio/GameAudio.hpp"
#include "game/dto/ChangePasswordBody.hpp"
#include "game/dto/DeleteBody.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/lobby/UILogin.hpp"
#include "game/network/BackendConfig.hpp"
#include "game/network/ClientSession.hpp"
#include "game/network/LoginCache.hpp"
#include "game/network/LoginManager.hpp"
#include "game/player/Player.hpp"
#include "game/ui/BackendReplyText.hpp"
#include "game/ui/KeyboardAvoider.hpp"
#include "game/ui/SceneInstance.hpp"
#include "game/ui/WindowKit.hpp"

namespace game {
namespace {

using engine::text::HorizontalAlignment;
using engine::text::VerticalAlignment;

constexpr engine::Color RedFallback{0.7f, 0.2f, 0.18f, 1.0f};
constexpr float SeparatorWidth = 208.0f;
constexpr float ContentX = 12.0f;
constexpr float ContentWidth = 196.0f;
constexpr float ButtonHeight = 22.0f;

// Passes over login screens without a name field, because Create dereferences that field as its
// template. Returns null when none qualifies.
UILogin* FindLoginScreen(const engine::World& world) {
    for (UILogin* login : world.FindAll<UILogin>(true)) {
        if (login->nameInput) return login;
    }
    return nullptr;
}

}  // namespace

// ---- Opening ----

UIAccountWindow* UIAccountWindow::Instance(const engine::World& world) {
    return SceneInstance<UIAccountWindow>::Get(world);
}

void UIAccountWindow::Open(engine::World& world) {
    // Create registers the new window before it returns true, so the lookup below finds it. If
    // Create fails nothing is shown, and a later call tries again.
    if (!Instance(world) && !Create(world)) return;
    Instance(world)->Show();
}

void UIAccountWindow::Close(engine::World& world) {
    if (UIAccountWindow* account = Instance(world)) account->Hide();
}

bool UIAccountWindow::IsOpen(const engine::World& world) {
    const UIAccountWindow* account = Instance(world);
    return account && account->IsShown();
}

// The template is looked up before anything is made, so a failure leaves no half-built canvas
// behind. On success the window exists but stays hidden until Show.
bool UIAccountWindow::Create(engine::World& world) {
    const UILogin* login = FindLoginScreen(world);
    if (!login) {
        engine::log::Error("account", "[Account] Login-Feld als Vorlage nicht gefunden.");
        return false;
    }
    engine::Object& root = WindowKit::MakeCanvas(world, "AccountCanvas", SortingOrder);
    auto& account = root.Add<UIAccountWindow>();
    SceneInstance<UIAccountWindow>::Set(account);
    // The kit must be loaded before Build, which takes its panel sprite, fonts and buttons from
    // it.
    account.kit = WindowKit::Load(world, "ui_btn_red", RedFallback);
    account.Build(*login->nameInput.Get());
    // Backdrop and window are switched together here, in Show and in Hide; IsShown looks at the
    // window alone.
    account.backdrop->SetActive(false);
    account.window->SetActive(false);
    return true;
}

// Makes one password field in the window's content column; y is its offset within the window. The
// handle window must already be set, since the copy is parented to it. The character limit matches
// the upper length bound in OnSavePassword.
engine::ui::InputField& UIAccountWindow::Field(const engine::ui::InputField& fieldTemplate, const std::string& name,
                                               std::string_view placeholder, float y) {
    engine::ui::InputField& field = WindowKit::CopyField(fieldTemplate, name, *window.Get(), placeholder);
    WindowKit::Place(field.GetObject(), ContentX, y, ContentWidth, FieldH);
    field.characterLimit = FieldCharacterLimit;
    field.contentType = engine::ui::InputField::ContentType::Password;
    return field;
}

// Creates the widgets and stores handles to those that later methods change. It is meant to run
// once per window: a second run would add another set of children.
void UIAccountWindow::Build(const engine::ui::InputField& fieldTemplate) {
    engine::Object& canvas = GetObject();
    auto& shade = WindowKit::Backdrop(canvas);
    shade.onClick.AddListener([this] { Hide(); });
    backdrop = shade.GetObject();

    engine::Object& frame = WindowKit::NewRect("AccountWindow", canvas);
    engine::ui::RectOf(frame).Place({0.5f, 0.5f}, {}, {Width, Height});
    WindowKit::Img(frame, kit.sPanel, WindowKit::PanelFallback);
    // Set before the first call of Field, which dereferences this handle.
    window = frame;

    // Puts a line of text into the same column as the fields and buttons, so callers choose just
    // the vertical offset and height.
    const auto text = [&](const std::string& name, std::string_view content, const engine::text::Font* font,
                          engine::Color color, float y, float height) -> engine::ui::Text& {
        auto& line = WindowKit::Text(frame, name, content, font, 8, color);
        WindowKit::Place(line.GetObject(), ContentX, y, ContentWidth, height);
        return line;
    };
    WindowKit::Place(WindowKit::Text(frame, "Title", "ACCOUNT", kit.fTitle, 16, GoldColor).GetObject(), 9.0f, 5.0f,
                     150.0f, 18.0f);
    kit.MakeCloseButton(frame).onClick.AddListener([this] { Hide(); });
    kit.Separator(frame, 26.0f, SeparatorWidth);
    // Left empty here because the name can differ at each opening; Show fills it in. The ellipsis
    // cuts a name too long for the 196 units of the column.
    who = text("Who", "", kit.fBody, MutedColor, 31.0f, 12.0f);
    who->overflow = engine::text::TextOverflow::Ellipsis;
    text("PwHeader", "CHANGE PASSWORD", kit.fBold, GoldColor, 48.0f, 12.0f);
    oldPw = Field(fieldTemplate, "OldPassword", "Current password", 62.0f);
    newPw = Field(fieldTemplate, "NewPassword", "New password (8+ characters)", 84.0f);
    newPw2 = Field(fieldTemplate, "NewPassword2", "Repeat new password", 106.0f);
    saveButton = &kit.LabelButton(frame, "SavePassword", "SAVE PASSWORD", false, ContentX, 129.0f, ContentWidth,
                                  ButtonHeight);
    saveButton->onClick.AddListener([this] { OnSavePassword(); });
    kit.Separator(frame, 158.0f, SeparatorWidth);
    text("DelHeader", "DELETE ACCOUNT", kit.fBold, RedColor, 165.0f, 12.0f);
    auto& notice =
        text("DelInfo", "Deletes your account, items, gold and cosmetics forever.", kit.fBody, MutedColor, 178.0f, 22.0f);
    notice.verticalAlignment = engine::text::VerticalAlignment::Top;
    notice.enableWordWrapping = true;
    notice.lineSpacing = 4.0f;
    deletePw = Field(fieldTemplate, "DeletePassword", "Your password", 202.0f);
    // LabelButton reports the button's text through this pointer. The two link buttons below reuse
    // it, so deleteLabel has to be taken before they are made.
    engine::ui::Text* label = nullptr;
    deleteButton = &kit.LabelButton(frame, "DeleteAccount", DeleteLabelText, true, ContentX, 225.0f, ContentWidth,
                                    ButtonHeight, &label);
    deleteLabel = label;
    deleteButton->onClick.AddListener([this] { OnDelete(); });
    kit.Separator(frame, 254.0f, SeparatorWidth);
    // The links are half as wide as the other buttons: their labels take the narrower body font,
    // so "PRIVACY / CONTACT" stays inside its button.
    auto& terms = kit.LabelButton(frame, "Terms", "TERMS OF USE", false, ContentX, 260.0f, 96.0f, 18.0f, &label);
    if (kit.fBody) label->font = kit.fBody;
    terms.onClick.AddListener([this] { OpenPage("/terms.html"); });
    auto& privacy = kit.LabelButton(frame, "Privacy", "PRIVACY / CONTACT", false, 112.0f, 260.0f, 96.0f, 18.0f, &label);
    if (kit.fBody) label->font = kit.fBody;
    privacy.onClick.AddListener([this] { OpenPage("/privacy.html"); });
    auto& statusLine = WindowKit::Text(frame, "Status", "", kit.fBody, 8, MutedColor);
    statusLine.horizontalAlignment = engine::text::HorizontalAlignment::Center;
    statusLine.richText = false;  // backend replies show as they came
    // The lowest element: it ends at 282 + 14 = 296, within the window height of 300. Anything
    // added below needs a larger Height.
    WindowKit::Place(statusLine.GetObject(), 10.0f, 282.0f, 200.0f, 14.0f);
    status = statusLine;

    // Each field is registered with the button that submits it: the three password-change fields
    // with the save button, the deletion field with the delete button. Both buttons must exist by
    // now.
    auto& windowRect = engine::ui::RectOf(frame);
    for (engine::ui::InputField* field : {oldPw.Get(), newPw.Get(), newPw2.Get()}) {
        KeyboardAvoider::Register(field, &windowRect, &engine::ui::RectOf(saveButton->GetObject()));
    }
    KeyboardAvoider::Register(deletePw.Get(), &windowRect, &engine::ui::RectOf(deleteButton->GetObject()));
}

// The page is appended directly to the base address, so it has to bring its own leading slash.
void UIAccountWindow::OpenPage(std::string_view page) {
    engine::World& world = GetWorld();
    (void)world.Service<engine::input::Input>().OpenUrl(BackendConfig::Of(world).BaseUrl() + std::string(page));
}

// ---- Showing ----

bool UIAccountWindow::IsShown() const { return window && window->IsActiveSelf(); }

// Resets the fields, the status and the confirmation before anything becomes visible, so nothing
// typed or armed in an earlier visit reappears. Calling it on an open window clears the input too.
void UIAccountWindow::Show() {
    for (engine::ui::InputField* field : {oldPw.Get(), newPw.Get(), newPw2.Get(), deletePw.Get()}) {
        field->SetTextWithoutNotify("");
    }
    SetStatus("", MutedColor);
    ResetConfirm();
    const LoginCache& cache = LoginCache::Of(GetWorld());
    // A cached token decides which name is shown: with one, the cached player name, otherwise the
    // name of the current login. If the chosen name is empty a question mark stands in for it.
    const bool hasCachedLogin = !cache.cachedLogin.token.empty();
    std::string name = hasCachedLogin ? cache.cachedLogin.playerName : cache.loggedInUsername;
    if (name.empty()) name = "?";
    // The line uses rich text for the gold colour, so the name is escaped; otherwise tags inside a
    // name would be read as markup.
    who->text = "Logged in as <color=#f2c45a>" + engine::text::EscapeRichText(name) + "</color>";
    backdrop->SetActive(true);
    window->SetActive(true);
    GameAudio::Play(GetWorld(), "ui_open", 0.5f, 0.0f);
}

void UIAccountWindow::Hide() {
    // Keeps the closing sound from playing when the window is already hidden, as when
    // DeleteRoutine calls this after the player has closed it. A running request is not cancelled
    // by hiding.
    if (!IsShown()) return;
    backdrop->SetActive(false);
    window->SetActive(false);
    GameAudio::Play(GetWorld(), "ui_close", 0.4f, 0.0f);
}

void UIAccountWindow::SetStatus(std::string_view text, engine::Color color) {
    status->text = std::string(text);
    status->color = color;
}

void UIAccountWindow::ResetConfirm() {
    // A negative value means not armed. OnDelete and IsConfirmArmed test for that, so the time and
    // the button label must be reset together.
    confirmUntil = -1.0;
    deleteLabel->text = std::string(DeleteLabelText);
}

// Does nothing while hidden, so an armed confirmation does not lapse then; Show clears it at the
// next opening.
void UIAccountWindow::Update() {
    if (!IsShown()) return;
    engine::World& world = GetWorld();
    if (world.Service<engine::input::Input>().GetKeyDown(engine::input::KeyCode::Escape)) {
        Hide();
        return;
    }
    // Without a local player the page has no one to act for and closes. A pending request holds it
    // open so that its result can still be read.
    if (!Player::LocalPlayer(world) && !busy) {
        Hide();
        return;
    }
    // Armed at 100.0 s, the confirmation holds until 104.0 s and is dropped in the first frame
    // after that. Unscaled time keeps the limit in real seconds if the game is slowed or paused.
    if (confirmUntil > 0.0 && world.GetTime().unscaledTime > confirmUntil) ResetConfirm();
}

// ---- Password change ----

void UIAccountWindow::OnSavePassword() {
    if (busy) return;
    // References to the fields' own text, which is enough for the checks; the coroutine takes its
    // parameters by value and so gets its own copies.
    const std::string& current = oldPw->GetText();
    const std::string& wanted = newPw->GetText();
    if (current.empty() || wanted.empty()) {
        SetStatus("Please fill in all password fields.", RedColor);
        return;
    }
    // Counts UTF-16 units, not visible characters: a character outside the basic plane counts as
    // two, so four such emoji already reach the minimum of 8.
    const std::size_t length = engine::strings::Utf16Length(wanted);
    if (length < 8 || length > 64) {
        SetStatus("New password: 8 to 64 characters.", RedColor);
        return;
    }
    if (newPw2->GetText() != wanted) {
        SetStatus("The new passwords do not match.", RedColor);
        return;
    }
    StartCoroutine(ChangePasswordRoutine(current, wanted));
}

// Sends both kinds of request. The password change passes true and is identified by the session
// headers; the deletion passes false, since its body names the account and carries the password.
engine::web::WebRequestPtr UIAccountWindow::Post(const std::string& url, std::string json, bool withSession) {
    engine::World& world = GetWorld();
    BackendConfig::Headers headers;
    if (withSession) {
        const ClientSession& session = ClientSession::Of(world);
        headers = BackendConfig::SessionHeaders(session.Token(), session.Session());
    }
    // The client overwrites the body once it is sent.
    return engine::web::WebClientOf(world).PostJson(url, std::move(json), std::move(headers), RequestTimeoutSeconds);
}

engine::Task UIAccountWindow::ChangePasswordRoutine(std::string oldPassword, std::string newPassword) {
    // Set before the wait and cleared on both outcomes after it. A path that left it set would
    // block both buttons for good.
    busy = true;
    SetStatus("Saving...", MutedColor);
    engine::World& world = GetWorld();
    dto::ChangePasswordBody body{.oldPassword = std::move(oldPassword), .newPassword = std::move(newPassword)};
    engine::web::WebRequestPtr request =
        Post(BackendConfig::Of(world).ChangePassword(), engine::json::ToJson(body), true);
    // The JSON text has been built by now, so the body's plain copies are overwritten before the
    // wait, which can last up to the timeout of 15 seconds.
    engine::strings::Wipe(body.oldPassword);
    engine::strings::Wipe(body.newPassword);
    co_await engine::web::Await(request);
    busy = false;
    if (request->IsSuccess()) {
        // Cleared on success alone: after a failure the entries stay, so the player can correct
        // one and try again.
        for (engine::ui::InputField* field : {oldPw.Get(), newPw.Get(), newPw2.Get()}) {
            field->SetTextWithoutNotify("");
        }
        SetStatus("Password changed.", GreenColor);
        GameAudio::Play(world, "equip", 0.4f, 0.0f);
    } else {
        SetStatus(ErrorText(*request, "Password could not be changed."), RedColor);
    }
}

// ---- Deletion ----

bool UIAccountWindow::LocalPlayerInMatch() const {
    const Player* local = Player::LocalPlayer(GetWorld());
    const LobbyPlayer* record = local ? local->GetObject().Get<LobbyPlayer>() : nullptr;
    return record && record->IsInMatch();
}

// Takes two taps. The checks run on both, so joining a match or emptying the password field after
// the first tap still stops the deletion.
void UIAccountWindow::OnDelete() {
    if (busy) return;
    if (LocalPlayerInMatch()) {
        SetStatus("Please leave the match first.", RedColor);
        return;
    }
    if (deletePw->GetText().empty()) {
        SetStatus("Enter your password to delete the account.", RedColor);
        return;
    }
    // The first tap just arms the button and returns. A second tap finds confirmUntil positive and
    // goes on, unless Update has disarmed it in the meantime.
    if (confirmUntil < 0.0) {
        confirmUntil = GetWorld().GetTime().unscaledTime + ConfirmSeconds;
        deleteLabel->text = std::string(ConfirmLabelText);
        SetStatus("This cannot be undone!", RedColor);
        return;
    }
    // Disarmed before the request starts, so after a failure the player has to tap twice again.
    ResetConfirm();
    StartCoroutine(DeleteRoutine(deletePw->GetText()));
}

// After a success it carries on through the logout and ends on the login screen, with two timed
// pauses so that the message can be read in both places.
engine::Task UIAccountWindow::DeleteRoutine(std::string password) {
    busy = true;
    SetStatus("Deleting account...", MutedColor);
    engine::World& world = GetWorld();
    dto::DeleteBody body{.username = LoginCache::Of(world).loggedInUsername, .password = std::move(password)};
    engine::web::WebRequestPtr request = Post(BackendConfig::Of(world).DeleteAccount(), engine::json::ToJson(body), false);
    engine::strings::Wipe(body.password);
    co_await engine::web::Await(request);
    if (!request->IsSuccess()) {
        busy = false;
        SetStatus(ErrorText(*request, "Account could not be deleted."), RedColor);
        co_return;
    }
    SetStatus(DeletedText, GreenColor);
    // busy is still set during this pause, which blocks the buttons and keeps Update from closing
    // the window if the player object disappears.
    co_await engine::RealSeconds(DeletedCloseSeconds);
    busy = false;
    Hide();
    if (auto* manager = world.FindFirst<LoginManager>(true)) manager->OnLogoutButtonClicked();
    co_await engine::RealSeconds(DeletedMessageSeconds);
    // Looked up after the logout and the pause, so the message goes to a login screen that exists
    // at that moment. With none, it is skipped.
    if (UILogin* login = world.FindFirst<UILogin>(true)) login->ShowMessage(std::string(DeletedText));
}

// ---- Errors ----

std::string UIAccountWindow::ErrorText(long status, std::string_view body, std::string_view fallback) {
    return BackendReplyText::ErrorText(status, body, fallback);
}

// Unpacks a finished request for the overload above, which works on plain values and so needs no
// request object.
std::string UIAccountWindow::ErrorText(const engine::web::WebRequest& request, std::string_view fallback) {
    return ErrorText(request.Status(), request.Body(), fallback);
}

}  // namespace game
