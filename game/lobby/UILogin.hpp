#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Task.hpp"
#include "engine/render/Sprite.hpp"
#include "game/network/ILoginView.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Object;
namespace ui {
class Button;
class InputField;
class RectTransform;
class Text;
class VerticalLayoutGroup;
}  // namespace ui
}  // namespace engine

namespace game {

class LoginManager;

/// The client's login panel: name and password, the join button (and the host button in the
/// development environment), the message line with the connecting animation, the version line,
/// the quit button and the legal links. Switches to the lobby panel when the game connection is
/// up, moves the focus with Tab, and on phones scales the login box and compacts it while typing.
class UILogin final : public engine::Component, public ILoginView {
public:
    static constexpr int CompactTopPadding = 12;
    static constexpr double ConnectingStepSeconds = 0.4;
    /// The login box is the first parent of the fields below both limits.
    static constexpr float MaxBoxWidth = 500.0f;
    static constexpr float MaxBoxHeight = 330.0f;
    static constexpr float MaxScaledBoxHeight = 340.0f;
    /// Children of the box hidden in the compact form.
    static constexpr std::string_view CompactHiddenNames[] = {"UIK_LoginHeader", "orText", "CreateAccButton"};

    enum class Focus { Other, Name, Password, Host, Join };

    // Scene objects, set by the scene.
    engine::Handle<engine::ui::InputField> nameInput;
    engine::Handle<engine::ui::InputField> passwordInput;
    engine::Handle<engine::ui::Button> joinButton;
    engine::Handle<engine::ui::Button> hostButton;
    engine::Handle<engine::Object> loginPanel;
    engine::Handle<engine::Object> lobbyPanel;
    engine::Handle<LoginManager> loginManager;
    engine::Handle<engine::ui::Text> messageText;
    engine::Handle<engine::ui::Text> versionText;

    /// The box scale: 1 outside touch mode; on touch screens about 4/3 of a reference pixel per
    /// screen pixel step, kept within 1 to 1.5 and so that the box stays at most 340 units high.
    [[nodiscard]] static float BoxScale(float canvasScale, float boxHeight, bool isTouchMode);
    /// "Connecting to server" followed by `dots` full stops.
    [[nodiscard]] static std::string ConnectingText(int dots);
    /// Where Tab moves the focus from `selected`; Other means no change.
    [[nodiscard]] static Focus NextFocus(Focus selected, bool isBackwards, bool isHostShown);

    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // ILoginView
    [[nodiscard]] std::string NameText() const override;
    [[nodiscard]] std::string PasswordText() const override;
    void SetCredentials(const std::string& name, const std::string& password) override;
    void ResetFields() override;
    void ShowConnecting() override;
    void ShowMessage(const std::string& message) override;
    void HideMessage() override;
    void ShowLogin() override;
    void ShowLobby() override;

    /// Opens the backend's register page in the system browser.
    void OpenCreateAccount();
    void QuitGame();
    [[nodiscard]] engine::SpritePtr KitSprite(std::string_view name);

    [[nodiscard]] bool IsCompact() const { return compact; }
    [[nodiscard]] bool IsConnecting() const { return !connectingCoroutine.IsNull(); }
    [[nodiscard]] engine::ui::RectTransform* LoginWindow() const;
    [[nodiscard]] float AppliedLoginScale() const { return appliedLoginScale; }

private:
    [[nodiscard]] bool IsHostShown() const;
    [[nodiscard]] Focus Selected() const;
    void MoveFocus(bool isBackwards);
    void FocusOn(Focus target);
    void BuildQuitButton();
    void FindLoginWindow();
    void FitLoginWindow();
    void RefreshCompact();
    void CollectCompactParts();
    void StopConnecting();
    engine::Task ConnectingRoutine();

    engine::CoroutineHandle connectingCoroutine;
    engine::Handle<engine::ui::RectTransform> loginWindow;
    bool loginWindowSearched = false;
    float appliedLoginScale = -1.0f;
    bool compact = false;
    bool compactCollected = false;
    std::vector<engine::Handle<engine::Object>> compactHidden;
    engine::Handle<engine::ui::VerticalLayoutGroup> windowLayout;
    int normalTopPadding = 0;
};

}  // namespace game
