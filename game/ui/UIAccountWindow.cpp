#include "game/ui/UIAccountWindow.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/json/Json.hpp"
#include "engine/log/Log.hpp"
#include "engine/strings/Utf8.hpp"
#include "engine/strings/WhiteSpace.hpp"
#include "engine/strings/Wipe.hpp"
#include "engine/text/RichText.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/CanvasScaler.hpp"
#include "engine/ui/Image.hpp"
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
#include "game/ui/KeyboardAvoider.hpp"
#include "game/ui/KitAssets.hpp"
#include "game/ui/SceneInstance.hpp"

namespace game {
namespace {

using engine::text::HorizontalAlignment;
using engine::text::VerticalAlignment;

constexpr engine::Color WindowFallback{0.12f, 0.09f, 0.07f, 0.96f};
constexpr engine::Color DarkFallback{0.25f, 0.22f, 0.2f, 1.0f};
constexpr engine::Color RedFallback{0.7f, 0.2f, 0.18f, 1.0f};
constexpr engine::Color SeparatorFallback{0.45f, 0.36f, 0.25f, 1.0f};
constexpr engine::Color BackdropColor{0.0f, 0.0f, 0.0f, 0.35f};
constexpr float ContentX = 12.0f;
constexpr float ContentWidth = 196.0f;
constexpr float ButtonHeight = 22.0f;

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

bool UIAccountWindow::Create(engine::World& world) {
    const UILogin* login = FindLoginScreen(world);
    if (!login) {
        engine::log::Error("account", "[Account] Login-Feld als Vorlage nicht gefunden.");
        return false;
    }
    engine::Object& root = world.CreateObject("AccountCanvas");
    world.SetPersistent(root);
    auto& canvas = root.Add<engine::ui::Canvas>();
    canvas.sortingOrder = SortingOrder;
    canvas.isPixelPerfect = true;
    root.Add<engine::ui::CanvasScaler>();  // 640 × 360, matching the width, 32 pixels a unit
    auto& account = root.Add<UIAccountWindow>();
    SceneInstance<UIAccountWindow>::Set(account);
    account.LoadAssets();
    account.Build(*login->nameInput.Get());
    account.backdrop->SetActive(false);
    account.window->SetActive(false);
    return true;
}

void UIAccountWindow::LoadAssets() {
    engine::World& world = GetWorld();
    const auto sprite = [&world](std::string_view name) { return KitAssets::Sprite(world, name); };
    sPanel = sprite("ui_panel");
    sClose = sprite("icon_close_small");
    sSep = sprite("ui_separator");
    sBtnDark = sprite("ui_btn_dark_normal");
    sBtnDarkHover = sprite("ui_btn_dark_hover");
    sBtnDarkPressed = sprite("ui_btn_dark_pressed");
    sBtnRed = sprite("ui_btn_red_normal");
    sBtnRedHover = sprite("ui_btn_red_hover");
    sBtnRedPressed = sprite("ui_btn_red_pressed");
    fBody = KitAssets::Font(world, "PixelOperator8 Raster 8");
    const auto* bold = KitAssets::Font(world, "PixelOperator8-Bold Raster 8");
    fBold = bold ? bold : fBody;
    const auto* title = KitAssets::Font(world, "PixelOperatorHB Raster 16");
    fTitle = title ? title : fBold;
}

// ---- Building blocks ----

engine::Object& UIAccountWindow::NewRect(const std::string& name, engine::Object& parent) {
    engine::Object& object = GetWorld().CreateObject(name, &parent);
    object.SetLayer(parent.Layer());
    engine::ui::RectOf(object);
    return object;
}

// The element's top-left corner at (x, y), measured right and down from the parent's top-left.
void UIAccountWindow::Place(engine::Object& object, float x, float y, float width, float height) {
    auto& rect = engine::ui::RectOf(object);
    rect.Place({0.0f, 1.0f}, {x, -y}, {width, height});
    rect.SetPivot({0.0f, 1.0f});
}

engine::ui::Image& UIAccountWindow::Img(engine::Object& object, const engine::SpritePtr& sprite,
                                        engine::Color fallback) {
    auto& image = object.Add<engine::ui::Image>();
    image.sprite = sprite;
    image.color = sprite ? engine::Color::White : fallback;
    image.type = sprite && !sprite->border.IsZero() ? engine::ui::Image::Type::Sliced : engine::ui::Image::Type::Simple;
    return image;
}

engine::ui::Text& UIAccountWindow::Text(engine::Object& parent, const std::string& name, std::string_view content,
                                        const engine::text::Font* font, int size, engine::Color color) {
    engine::Object& object = NewRect(name, parent);
    auto& text = object.Add<engine::ui::Text>();
    if (font) text.font = font;
    text.fontSize = size;
    text.color = color;
    text.text = std::string(content);
    text.horizontalAlignment = HorizontalAlignment::Left;
    text.verticalAlignment = VerticalAlignment::Middle;
    text.enableWordWrapping = false;
    text.raycastTarget = false;
    return text;
}

// Our UI cannot copy an object, so a field is built anew with the look of the template: its
// frame picture and the fonts and colours of its text and placeholder.
engine::ui::InputField& UIAccountWindow::Field(const engine::ui::InputField& fieldTemplate, const std::string& name,
                                               std::string_view placeholder, bool password, float y) {
    engine::Object& object = NewRect(name, *window.Get());
    Place(object, ContentX, y, ContentWidth, FieldH);
    auto& frame = object.Add<engine::ui::Image>();
    if (const auto* look = fieldTemplate.GetObject().Get<engine::ui::Image>()) {
        frame.sprite = look->sprite;
        frame.color = look->color;
        frame.type = look->type;
    }
    auto& field = object.Add<engine::ui::InputField>();
    field.targetGraphic = frame;
    field.characterLimit = FieldCharacterLimit;
    field.contentType = password ? engine::ui::InputField::ContentType::Password
                                 : engine::ui::InputField::ContentType::Standard;
    const auto copyText = [&](const engine::ui::Text* look, const std::string& childName, std::string_view content) {
        engine::Object& child = NewRect(childName, object);
        engine::ui::RectOf(child).Stretch({6.0f, 0.0f}, {-6.0f, 0.0f});
        auto& text = child.Add<engine::ui::Text>();
        if (look) {
            text.font = look->font;
            text.fontSize = look->fontSize;
            text.color = look->color;
        }
        text.text = std::string(content);
        text.richText = false;  // typed text is shown as typed
        text.horizontalAlignment = HorizontalAlignment::Left;
        text.verticalAlignment = VerticalAlignment::Middle;
        text.enableWordWrapping = false;
        text.raycastTarget = false;
        return &text;
    };
    const auto* templateText = fieldTemplate.textComponent.Get();
    field.textComponent = *copyText(templateText, "Text", "");
    const auto* templatePlaceholder = dynamic_cast<const engine::ui::Text*>(fieldTemplate.placeholder.Get());
    field.placeholder = *copyText(templatePlaceholder ? templatePlaceholder : templateText, "Placeholder", placeholder);
    field.SetTextWithoutNotify("");
    return field;
}

engine::ui::Button& UIAccountWindow::TextButton(const std::string& name, std::string_view label, bool red, float y,
                                                engine::Handle<engine::ui::Text>* labelText) {
    engine::Object& object = NewRect(name, *window.Get());
    Place(object, ContentX, y, ContentWidth, ButtonHeight);
    const engine::SpritePtr& normal = red ? sBtnRed : sBtnDark;
    const engine::SpritePtr& hover = red ? sBtnRedHover : sBtnDarkHover;
    const engine::SpritePtr& pressed = red ? sBtnRedPressed : sBtnDarkPressed;
    auto& image = Img(object, normal, red ? RedFallback : DarkFallback);
    auto& button = object.Add<engine::ui::Button>();
    button.targetGraphic = image;
    if (normal && pressed) {
        button.transition = engine::ui::Selectable::Transition::SpriteSwap;
        button.spriteState.highlightedSprite = hover;
        button.spriteState.pressedSprite = pressed;
        button.spriteState.selectedSprite = normal;
    }
    auto& text = Text(object, "Label", label, fBold, 8, TextColor);
    text.horizontalAlignment = HorizontalAlignment::Center;
    engine::ui::RectOf(text.GetObject()).Stretch({0.0f, 1.0f}, {0.0f, 0.0f});
    if (labelText) *labelText = text;
    return button;
}

void UIAccountWindow::MakeCloseButton() {
    engine::Object& close = NewRect("Close", *window.Get());
    auto& rect = engine::ui::RectOf(close);
    rect.Place({1.0f, 1.0f}, {-6.0f, -6.0f}, {14.0f, 14.0f});
    rect.SetPivot({1.0f, 1.0f});
    auto& image = Img(close, sBtnDark, DarkFallback);
    auto& button = close.Add<engine::ui::Button>();
    button.targetGraphic = image;
    if (sBtnDarkPressed) {
        button.transition = engine::ui::Selectable::Transition::SpriteSwap;
        button.spriteState.highlightedSprite = sBtnDarkHover;
        button.spriteState.pressedSprite = sBtnDarkPressed;
    }
    button.onClick.AddListener([this] { Hide(); });
    if (sClose) {
        engine::Object& cross = NewRect("X", close);
        engine::ui::RectOf(cross).Place({0.5f, 0.5f}, {}, {10.0f, 10.0f});
        Img(cross, sClose, engine::Color::White).raycastTarget = false;
    }
}

void UIAccountWindow::Separator(float y) {
    engine::Object& line = NewRect("Sep", *window.Get());
    const float height = sSep ? std::max(2.0f, sSep->rect.height) : 2.0f;
    Place(line, 6.0f, y, 208.0f, height);
    Img(line, sSep, SeparatorFallback).raycastTarget = false;
}

// ---- Building ----

void UIAccountWindow::Build(const engine::ui::InputField& fieldTemplate) {
    engine::Object& canvas = GetObject();
    engine::Object& shade = NewRect("Backdrop", canvas);
    engine::ui::RectOf(shade).Stretch();
    Img(shade, nullptr, BackdropColor);
    auto& shadeButton = shade.Add<engine::ui::Button>();
    shadeButton.transition = engine::ui::Selectable::Transition::None;
    shadeButton.onClick.AddListener([this] { Hide(); });
    backdrop = shade;

    engine::Object& frame = NewRect("AccountWindow", canvas);
    engine::ui::RectOf(frame).Place({0.5f, 0.5f}, {}, {Width, Height});
    Img(frame, sPanel, WindowFallback);
    window = frame;

    Place(Text(frame, "Title", "ACCOUNT", fTitle, 16, GoldColor).GetObject(), 9.0f, 5.0f, 150.0f, 18.0f);
    MakeCloseButton();
    Separator(26.0f);
    auto& whoLine = Text(frame, "Who", "", fBody, 8, MutedColor);
    whoLine.overflow = engine::text::TextOverflow::Ellipsis;
    Place(whoLine.GetObject(), ContentX, 31.0f, ContentWidth, 12.0f);
    who = whoLine;
    Place(Text(frame, "PwHeader", "CHANGE PASSWORD", fBold, 8, GoldColor).GetObject(), ContentX, 48.0f, ContentWidth,
          12.0f);
    oldPw = Field(fieldTemplate, "OldPassword", "Current password", true, 62.0f);
    newPw = Field(fieldTemplate, "NewPassword", "New password (8+ characters)", true, 84.0f);
    newPw2 = Field(fieldTemplate, "NewPassword2", "Repeat new password", true, 106.0f);
    saveButton = TextButton("SavePassword", "SAVE PASSWORD", false, 129.0f);
    saveButton->onClick.AddListener([this] { OnSavePassword(); });
    Separator(158.0f);
    Place(Text(frame, "DelHeader", "DELETE ACCOUNT", fBold, 8, RedColor).GetObject(), ContentX, 165.0f, ContentWidth,
          12.0f);
    auto& notice = Text(frame, "DelInfo", "Deletes your account, items, gold and cosmetics forever.", fBody, 8,
                        MutedColor);
    notice.verticalAlignment = VerticalAlignment::Top;
    notice.enableWordWrapping = true;
    notice.lineSpacing = 4.0f;
    Place(notice.GetObject(), ContentX, 178.0f, ContentWidth, 22.0f);
    deletePw = Field(fieldTemplate, "DeletePassword", "Your password", true, 202.0f);
    deleteButton = TextButton("DeleteAccount", DeleteLabelText, true, 225.0f, &deleteLabel);
    deleteButton->onClick.AddListener([this] { OnDelete(); });
    Separator(254.0f);
    // The links are half as wide as the other buttons: their labels take the narrower body font,
    // so "PRIVACY / CONTACT" stays inside its button.
    engine::Handle<engine::ui::Text> linkLabel;
    auto& terms = TextButton("Terms", "TERMS OF USE", false, 0.0f, &linkLabel);
    Place(terms.GetObject(), ContentX, 260.0f, 96.0f, 18.0f);
    if (fBody) linkLabel->font = fBody;
    terms.onClick.AddListener([this] { OpenPage("/terms.html"); });
    auto& privacy = TextButton("Privacy", "PRIVACY / CONTACT", false, 0.0f, &linkLabel);
    Place(privacy.GetObject(), 112.0f, 260.0f, 96.0f, 18.0f);
    if (fBody) linkLabel->font = fBody;
    privacy.onClick.AddListener([this] { OpenPage("/privacy.html"); });
    auto& statusLine = Text(frame, "Status", "", fBody, 8, MutedColor);
    statusLine.horizontalAlignment = HorizontalAlignment::Center;
    statusLine.richText = false;  // backend replies show as they came
    Place(statusLine.GetObject(), 10.0f, 282.0f, 200.0f, 14.0f);
    status = statusLine;

    auto& windowRect = engine::ui::RectOf(frame);
    for (engine::ui::InputField* field : {oldPw.Get(), newPw.Get(), newPw2.Get()}) {
        KeyboardAvoider::Register(*field, &windowRect, &engine::ui::RectOf(saveButton->GetObject()));
    }
    KeyboardAvoider::Register(*deletePw.Get(), &windowRect, &engine::ui::RectOf(deleteButton->GetObject()));
}

void UIAccountWindow::OpenPage(std::string_view page) {
    engine::World& world = GetWorld();
    (void)world.Service<engine::input::Input>().OpenUrl(BackendConfig::Of(world).BaseUrl() + std::string(page));
}

// ---- Showing ----

bool UIAccountWindow::IsShown() const { return window && window->IsActiveSelf(); }

void UIAccountWindow::Show() {
    for (engine::ui::InputField* field : {oldPw.Get(), newPw.Get(), newPw2.Get(), deletePw.Get()}) {
        field->SetTextWithoutNotify("");
    }
    SetStatus("", MutedColor);
    ResetConfirm();
    const LoginCache& cache = LoginCache::Of(GetWorld());
    const bool hasCachedLogin = !cache.cachedLogin.token.empty();
    std::string name = hasCachedLogin ? cache.cachedLogin.playerName : cache.loggedInUsername;
    if (name.empty()) name = "?";
    who->text = "Logged in as <color=#f2c45a>" + engine::text::EscapeRichText(name) + "</color>";
    backdrop->SetActive(true);
    window->SetActive(true);
    GameAudio::Play(GetWorld(), "ui_open", 0.5f, 0.0f);
}

void UIAccountWindow::Hide() {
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
    confirmUntil = -1.0;
    deleteLabel->text = std::string(DeleteLabelText);
}

void UIAccountWindow::Update() {
    if (!IsShown()) return;
    engine::World& world = GetWorld();
    if (world.Service<engine::input::Input>().GetKeyDown(engine::input::KeyCode::Escape)) {
        Hide();
        return;
    }
    if (!Player::LocalPlayer(world) && !busy) {
        Hide();
        return;
    }
    if (confirmUntil > 0.0 && world.GetTime().unscaledTime > confirmUntil) ResetConfirm();
}

// ---- Password change ----

void UIAccountWindow::OnSavePassword() {
    if (busy) return;
    const std::string& current = oldPw->GetText();
    const std::string& wanted = newPw->GetText();
    if (current.empty() || wanted.empty()) {
        SetStatus("Please fill in all password fields.", RedColor);
        return;
    }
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
    busy = true;
    SetStatus("Saving...", MutedColor);
    engine::World& world = GetWorld();
    dto::ChangePasswordBody body{.oldPassword = std::move(oldPassword), .newPassword = std::move(newPassword)};
    engine::web::WebRequestPtr request =
        Post(BackendConfig::Of(world).ChangePassword(), engine::json::ToJson(body), true);
    engine::strings::Wipe(body.oldPassword);
    engine::strings::Wipe(body.newPassword);
    co_await engine::web::Await(request);
    busy = false;
    if (request->IsSuccess()) {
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
    if (confirmUntil < 0.0) {
        confirmUntil = GetWorld().GetTime().unscaledTime + ConfirmSeconds;
        deleteLabel->text = std::string(ConfirmLabelText);
        SetStatus("This cannot be undone!", RedColor);
        return;
    }
    ResetConfirm();
    StartCoroutine(DeleteRoutine(deletePw->GetText()));
}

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
    co_await engine::RealSeconds(DeletedCloseSeconds);
    busy = false;
    Hide();
    if (auto* manager = world.FindFirst<LoginManager>(true)) manager->OnLogoutButtonClicked();
    co_await engine::RealSeconds(DeletedMessageSeconds);
    if (UILogin* login = world.FindFirst<UILogin>(true)) login->ShowMessage(std::string(DeletedText));
}

// ---- Errors ----

std::string UIAccountWindow::ErrorText(long status, std::string_view body, std::string_view fallback) {
    if (status == 0) return std::string(NoConnectionText);
    const std::string trimmed = engine::strings::Trim(body);
    const bool isMarkup = !trimmed.empty() && (trimmed.front() == '{' || trimmed.front() == '<');
    if (trimmed.empty() || engine::strings::Utf16Length(body) >= ShortBodyLimit || isMarkup) {
        return std::string(fallback);
    }
    const auto first = trimmed.find_first_not_of('"');
    if (first == std::string::npos) return std::string(fallback);
    return trimmed.substr(first, trimmed.find_last_not_of('"') - first + 1);
}

std::string UIAccountWindow::ErrorText(const engine::web::WebRequest& request, std::string_view fallback) {
    return ErrorText(request.Status(), request.Body(), fallback);
}

}  // namespace game
