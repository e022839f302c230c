/*
 * Runs the login screen on behalf of a LoginManager: buttons and, on mobile, the keyboard's submit
 * call the manager, and the ILoginView methods fill the fields, show messages and swap the two
 * panels. Start wires the listeners; each Update first fits the login box and then handles Tab.
 * The box is searched for once, on the first Update, and its scale and compact form are written
 * only when they change. One coroutine handle marks whether the connecting animation runs, and all
 * message methods go through StopConnecting first.
 */
#include "game/lobby/UILogin.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/log/Log.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/EventSystem.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/InputField.hpp"
#include "engine/ui/LayoutRebuilder.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/VerticalLayoutGroup.hpp"

#include "game/input/GameInput.hpp"
#include "game/lobby/LegalLinks.hpp"
#include "game/network/BackendConfig.hpp"
#include "game/network/LoginManager.hpp"
#include "game/ui/KeyboardAvoider.hpp"
#include "game/ui/KitAssets.hpp"
#include "game/ui/KitStyle.hpp"

#include <algorithm>
#include <cmath>

namespace game {
namespace {

constexpr const char* Tag = "login";
constexpr float ScaleEpsilon = 1e-6f;
constexpr engine::Color QuitFallback{0.75f, 0.2f, 0.2f, 1.0f};

// The ancestor counts as containing itself; a null object is contained in nothing.
bool ContainsObject(const engine::Object& ancestor, const engine::Object* object) {
    return object && (object == &ancestor || object->IsChildOf(ancestor));
}

template <class T>
engine::Object* ObjectOf(const engine::Handle<T>& handle) {
    T* component = handle.Get();
    return component ? &component->GetObject() : nullptr;
}

}  // namespace

float UILogin::BoxScale(float canvasScale, float boxHeight, bool isTouchMode) {
    if (!isTouchMode || canvasScale <= 0.0f) return 1.0f;
    // Rounding to a whole number of screen pixels per unit keeps pixel art even. A canvas scale of
    // 2 gives 2.67, rounded to 3, so the box scale is 3 / 2 = 1.5.
    const float steps = std::nearbyint(canvasScale * 4.0f / 3.0f);
    float scale = std::clamp(steps / canvasScale, 1.0f, 1.5f);
    if (boxHeight > 0.0f && scale * boxHeight > MaxScaledBoxHeight) {
        // Steps down to the largest whole pixel step that fits the height. At canvas scale 2 and
        // height 300, 1.5 would give 450, so floor(2.27) / 2 = 1 is used. The result never goes
        // below 1, even for a box that is already taller than the limit.
        scale = std::max(1.0f, std::floor(canvasScale * MaxScaledBoxHeight / boxHeight) / canvasScale);
    }
    return scale;
}

engine::ui::RectTransform* UILogin::LoginWindow() const { return loginWindow.Get(); }

// The clamp matters because a negative count would convert to a huge string length.
std::string UILogin::ConnectingText(int dots) { return "Connecting to server" + std::string(std::max(dots, 0), '.'); }

// Forward order is Name, Password, Host, Join and back to Name; backwards reverses it. With the
// host button hidden, Password and Join become neighbours in both directions.
UILogin::Focus UILogin::NextFocus(Focus selected, bool isBackwards, bool isHostShown) {
    switch (selected) {
        case Focus::Name:
            return isBackwards ? Focus::Join : Focus::Password;
        case Focus::Password:
            return isBackwards ? Focus::Name : (isHostShown ? Focus::Host : Focus::Join);
        case Focus::Host:
            return isBackwards ? Focus::Password : Focus::Join;
        case Focus::Join:
            return isBackwards ? (isHostShown ? Focus::Host : Focus::Password) : Focus::Name;
        case Focus::Other:
            return Focus::Other;
    }
    return Focus::Other;
}

void UILogin::Start() {
    if (hostButton)
        hostButton->onClick.AddListener([this] {
            // The manager is looked up at click time, so a click after it is gone does nothing.
            if (LoginManager* manager = loginManager.Get()) manager->LoginAsHost();
        });
    if (joinButton)
        joinButton->onClick.AddListener([this] {
            if (LoginManager* manager = loginManager.Get()) manager->LoginAsClient();
        });
    if (versionText) versionText->text = "Version " + GetWorld().app.version;
    // Uses the same condition that MoveFocus passes to NextFocus, so Tab cannot land on the hidden
    // button.
    if (engine::Object* host = ObjectOf(hostButton)) host->SetActive(IsHostShown());
    if (GetWorld().app.platform != engine::Platform::IOS) BuildQuitButton();
    if (loginPanel) LegalLinks::AttachToLogin(loginPanel.Get());
    // The listeners below are for mobile only: submitting the name moves on to the password, and
    // submitting the password joins as a client.
    if (!GetWorld().app.IsMobile()) return;
    if (nameInput) nameInput->onSubmit.AddListener([this](const std::string&) { FocusOn(Focus::Password); });
    if (passwordInput)
        passwordInput->onSubmit.AddListener([this](const std::string&) {
            if (LoginManager* manager = loginManager.Get()) manager->LoginAsClient();
        });
}

void UILogin::Update() {
    FitLoginWindow();
    const auto& input = GetWorld().Service<engine::input::Input>();
    if (!input.GetKeyDown(engine::input::KeyCode::Tab)) return;
    MoveFocus(input.GetKey(engine::input::KeyCode::LeftShift) || input.GetKey(engine::input::KeyCode::RightShift));
}

void UILogin::OnDestroy() {
    // The login session may outlive its screen: it must not drive a screen that is gone.
    if (LoginManager* manager = loginManager.Get(); manager && manager->uiLogin == this) manager->uiLogin = nullptr;
}

bool UILogin::IsHostShown() const { return engine::AppInfo::IsDevelopmentEnvironment; }

UILogin::Focus UILogin::Selected() const {
    const engine::Object* selected = engine::ui::EventSystem::For(GetWorld()).CurrentSelectedGameObject();
    // Must come before the comparisons: ObjectOf gives null for an empty handle, so a null
    // selection would otherwise match a missing field.
    if (!selected) return Focus::Other;
    if (selected == ObjectOf(nameInput)) return Focus::Name;
    if (selected == ObjectOf(passwordInput)) return Focus::Password;
    if (selected == ObjectOf(hostButton)) return Focus::Host;
    if (selected == ObjectOf(joinButton)) return Focus::Join;
    return Focus::Other;
}

void UILogin::MoveFocus(bool isBackwards) {
    const Focus target = NextFocus(Selected(), isBackwards, IsHostShown());
    // When something outside the login controls is selected, or nothing is, Tab leaves the focus
    // alone.
    if (target != Focus::Other) FocusOn(target);
}

void UILogin::FocusOn(Focus target) {
    engine::Object* object = nullptr;
    engine::ui::InputField* field = nullptr;
    switch (target) {
        case Focus::Name:
            field = nameInput.Get();
            break;
        case Focus::Password:
            field = passwordInput.Get();
            break;
        case Focus::Host:
            object = ObjectOf(hostButton);
            break;
        case Focus::Join:
            object = ObjectOf(joinButton);
            break;
        case Focus::Other:
            return;
    }
    if (field) object = &field->GetObject();
    if (!object) return;
    engine::ui::EventSystem::For(GetWorld()).SetSelectedGameObject(object);
    // Selecting a field is not enough to type in it, so it is activated as well; buttons are only
    // selected.
    if (field) field->ActivateInputField();
}

// ---- Messages and panels ----

std::string UILogin::NameText() const { return nameInput ? nameInput->GetText() : std::string(); }

std::string UILogin::PasswordText() const { return passwordInput ? passwordInput->GetText() : std::string(); }

void UILogin::SetCredentials(const std::string& name, const std::string& password) {
    if (nameInput) nameInput->SetText(name);
    if (passwordInput) passwordInput->SetText(password);
}

void UILogin::ResetFields() {
    for (engine::ui::InputField* field : {nameInput.Get(), passwordInput.Get()}) {
        if (!field) continue;
        field->SetText("");
        field->DeactivateInputField();
    }
    // Clears the selection too, so neither field keeps the focus after a reset.
    engine::ui::EventSystem::For(GetWorld()).SetSelectedGameObject(nullptr);
}

void UILogin::ShowConnecting() {
    // Ends a running animation first; otherwise two coroutines would write the same line and the
    // older handle would be lost.
    StopConnecting();
    if (engine::Object* line = ObjectOf(messageText)) line->SetActive(true);
    connectingCoroutine = StartCoroutine(ConnectingRoutine());
}

void UILogin::ShowMessage(const std::string& message) {
    // Without this the animation would overwrite the message at its next step, within 0.4 seconds.
    StopConnecting();
    if (!messageText) return;
    messageText->GetObject().SetActive(true);
    messageText->text = message;
}

void UILogin::HideMessage() {
    StopConnecting();
    if (engine::Object* line = ObjectOf(messageText)) line->SetActive(false);
}

void UILogin::ShowLobby() {
    if (loginPanel) loginPanel->SetActive(false);
    if (lobbyPanel) lobbyPanel->SetActive(true);
}

void UILogin::ShowLogin() {
    if (lobbyPanel) lobbyPanel->SetActive(false);
    if (loginPanel) loginPanel->SetActive(true);
}

void UILogin::StopConnecting() {
    if (connectingCoroutine.IsNull()) return;
    StopCoroutine(connectingCoroutine);
    // The empty handle is what makes IsConnecting report false.
    connectingCoroutine = {};
}

engine::Task UILogin::ConnectingRoutine() {
    // Cycles through 0, 1, 2 and 3 dots, 1.6 seconds a round, and never ends by itself;
    // StopConnecting has to stop it.
    for (int dots = 0;; dots = (dots + 1) % 4) {
        if (messageText) messageText->text = ConnectingText(dots);
        co_await engine::Seconds(ConnectingStepSeconds);
    }
}

void UILogin::OpenCreateAccount() {
    const std::string url = BackendConfig::Of(GetWorld()).BaseUrl() + "/register.html";
    // A failure to open the browser is only logged; the player sees no message.
    if (!GetWorld().Service<engine::input::Input>().OpenUrl(url)) engine::log::Warn(Tag, "cannot open link {}", url);
}

void UILogin::QuitGame() { GetWorld().Quit(); }

engine::SpritePtr UILogin::KitSprite(std::string_view name) { return KitAssets::Sprite(GetWorld(), name); }

// ---- Quit button ----

void UILogin::BuildQuitButton() {
    // The child's name serves as the marker that the button exists, so a button already in the
    // panel is not doubled.
    if (!loginPanel || loginPanel->FindChild("UIK_QuitButton")) return;
    engine::World& world = GetWorld();
    engine::Object& object = world.CreateObject("UIK_QuitButton", loginPanel.Get());
    engine::ui::RectOf(object).Place({1.0f, 1.0f}, {-8.0f, -8.0f}, {26.0f, 26.0f});
    auto& image = object.Add<engine::ui::Image>();
    const engine::SpritePtr normal = KitSprite("ui_btn_red_normal");
    KitStyle::ApplyPicture(image, normal, QuitFallback);
    auto& button = object.Add<engine::ui::Button>();
    const engine::SpritePtr hover = KitSprite("ui_btn_red_hover");
    const engine::SpritePtr pressed = KitSprite("ui_btn_red_pressed");
    // Sprite swapping needs both pictures; if either is missing, the button keeps its default
    // transition.
    if (hover && pressed) {
        button.transition = engine::ui::Selectable::Transition::SpriteSwap;
        button.targetGraphic = image;
        button.spriteState = {
            .highlightedSprite = hover, .pressedSprite = pressed, .selectedSprite = normal, .disabledSprite = {}};
    }
    button.onClick.AddListener([this] { QuitGame(); });
    const engine::SpritePtr icon = KitSprite("icon_logout");
    // The button is already working at this point, so a missing icon only leaves it without a
    // picture.
    if (!icon) return;
    engine::Object& iconObject = world.CreateObject("Icon", &object);
    engine::ui::RectOf(iconObject).Place({0.5f, 0.5f}, {}, {icon->rect.width, icon->rect.height});
    auto& iconImage = iconObject.Add<engine::ui::Image>();
    iconImage.sprite = icon;
    // The icon lies over the button and must not catch the pointer in its place.
    iconImage.raycastTarget = false;
}

// ---- Fitting the login box ----

void UILogin::FindLoginWindow() {
    // Set before the search, so a failed search is not repeated every frame.
    loginWindowSearched = true;
    engine::Object* joinObject = ObjectOf(joinButton);
    engine::Object* passwordObject = ObjectOf(passwordInput);
    engine::Object* name = ObjectOf(nameInput);
    // Climbs from the name field until a parent also holds the join button and the password field.
    // If either of those is missing, no parent qualifies and the box is neither scaled nor
    // compacted.
    for (engine::Object* current = name ? name->Parent() : nullptr; current; current = current->Parent()) {
        engine::ui::RectTransform* rect = current->Get<engine::ui::RectTransform>();
        if (!rect) return;
        if (!ContainsObject(*current, joinObject) || !ContainsObject(*current, passwordObject)) continue;
        const engine::Vec2 size = rect->Size();
        // The first common parent is the only candidate: if it is too large, the search ends,
        // since parents further up are not the box.
        if (size.x >= MaxBoxWidth || size.y >= MaxBoxHeight) return;
        loginWindow = *rect;
        engine::ui::RectTransform* join = joinObject ? joinObject->Get<engine::ui::RectTransform>() : nullptr;
        KeyboardAvoider::Register(nameInput.Get(), rect, join);
        KeyboardAvoider::Register(passwordInput.Get(), rect, join);
        return;
    }
}

void UILogin::FitLoginWindow() {
    if (!loginWindowSearched) FindLoginWindow();
    engine::ui::RectTransform* window = loginWindow.Get();
    if (!window) return;
    // Runs before the height is read below, so the scale is worked out from the current form of
    // the box.
    RefreshCompact();
    const engine::ui::Canvas* canvas = window->GetObject().GetInParent<engine::ui::Canvas>();
    const float canvasScale = canvas ? canvas->RootCanvas().ScaleFactor() : 1.0f;
    const float scale = BoxScale(canvasScale, window->Size().y, GameInput::TouchMode(GetWorld()));
    // The applied scale starts at -1 and BoxScale returns at least 1, so the first pass always
    // writes; later ones write only on a real change.
    if (std::fabs(scale - appliedLoginScale) <= ScaleEpsilon) return;
    window->GetObject().SetLocalScale({scale, scale, 1.0f});
    appliedLoginScale = scale;
}

void UILogin::RefreshCompact() {
    if (!GetWorld().app.IsMobile()) return;
    const Focus selected = Selected();
    const bool isFieldSelected = selected == Focus::Name || selected == Focus::Password;
    const bool isTyping = (nameInput && nameInput->IsFocused()) || (passwordInput && passwordInput->IsFocused()) ||
                          GetWorld().Service<engine::input::Input>().IsScreenKeyboardVisible();
    // Both are required: a selected field without typing, or a screen keyboard opened for
    // something else, leaves the normal form.
    const bool shouldBeCompact = isFieldSelected && isTyping;
    if (shouldBeCompact == compact) return;
    compact = shouldBeCompact;
    // Collected on the first change, while the layout still has its normal padding; reading it
    // later would save the compact value as the normal one.
    if (!compactCollected) CollectCompactParts();
    for (const auto& part : compactHidden) {
        if (engine::Object* object = part.Get()) object->SetActive(!compact);
    }
    engine::ui::VerticalLayoutGroup* layout = windowLayout.Get();
    if (!layout) return;
    // Padding of 11 or less is kept, so the compact form never increases it: 20 becomes 12, while
    // 8 stays 8.
    layout->padding.top = compact && normalTopPadding > 11 ? CompactTopPadding : normalTopPadding;
    // Rebuilt at once so that FitLoginWindow reads the new height in the same frame.
    engine::ui::LayoutRebuilder::ForceRebuildLayoutImmediate(*loginWindow.Get());
}

void UILogin::CollectCompactParts() {
    compactCollected = true;
    // Relies on the window having been found: FitLoginWindow returns before RefreshCompact when it
    // is null.
    engine::Object& window = loginWindow->GetObject();
    for (std::string_view name : CompactHiddenNames) {
        // Names without a matching child are skipped, so a box lacking some of these parts still
        // compacts.
        if (engine::Object* child = window.FindChild(name)) compactHidden.emplace_back(*child);
    }
    if (auto* layout = window.Get<engine::ui::VerticalLayoutGroup>()) {
        windowLayout = *layout;
        normalTopPadding = layout->padding.top;
    }
}

}  // namespace game
