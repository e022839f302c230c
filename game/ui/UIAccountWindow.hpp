#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Task.hpp"
#include "engine/math/Color.hpp"
#include "engine/web/WebRequest.hpp"

#include "game/ui/KitStyle.hpp"
#include "game/ui/WindowKit.hpp"

#include <string>
#include <string_view>

namespace engine {
class Object;
class World;
namespace ui {
class Button;
class InputField;
class Text;
}  // namespace ui
}  // namespace engine

namespace game {

/// The small account page: who is logged in, a password change and the deletion of the account
/// (password, then a second tap within 4 s), and the terms and privacy pages. Built on its own
/// canvas on first use and kept across scenes. Passwords pass from the fields to the backend only:
/// none is kept after its request, logged or shown.
class UIAccountWindow final : public engine::Component {
public:
    static constexpr float Width = 220.0f;
    static constexpr float Height = 300.0f;
    static constexpr float FieldH = 18.0f;
    static constexpr double ConfirmSeconds = 4.0;
    static constexpr int SortingOrder = 45;
    static constexpr int RequestTimeoutSeconds = 15;
    static constexpr int FieldCharacterLimit = 64;
    /// After a successful deletion: until the window closes and the logout, then until the
    /// message on the login screen (real seconds).
    static constexpr double DeletedCloseSeconds = 1.2;
    static constexpr double DeletedMessageSeconds = 1.5;
    static constexpr std::string_view DeletedText = "Your account has been deleted.";
    static constexpr std::string_view DeleteLabelText = "DELETE ACCOUNT";
    static constexpr std::string_view ConfirmLabelText = "TAP AGAIN TO DELETE";
    static constexpr engine::Color GoldColor = KitStyle::Gold;
    static constexpr engine::Color TextColor = KitStyle::BodyText;
    static constexpr engine::Color MutedColor = KitStyle::MutedText;
    static constexpr engine::Color RedColor{224.0f / 255.0f, 90.0f / 255.0f, 72.0f / 255.0f, 1.0f};
    static constexpr engine::Color GreenColor{124.0f / 255.0f, 208.0f / 255.0f, 90.0f / 255.0f, 1.0f};

    [[nodiscard]] static UIAccountWindow* Instance(const engine::World& world);
    /// Builds the window on first use (when a login screen with a name field exists) and shows it.
    static void Open(engine::World& world);
    static void Close(engine::World& world);
    [[nodiscard]] static bool IsOpen(const engine::World& world);
    /// What a failed request shows: no answer (status 0), the short plain-text body trimmed of
    /// white space and surrounding quotes, or the fallback.
    [[nodiscard]] static std::string ErrorText(long status, std::string_view body, std::string_view fallback);
    [[nodiscard]] static std::string ErrorText(const engine::web::WebRequest& request, std::string_view fallback);

    void Show();
    void Hide();
    void Update() override;

    void OnSavePassword();
    void OnDelete();

    [[nodiscard]] bool IsShown() const;
    [[nodiscard]] bool IsBusy() const { return busy; }
    [[nodiscard]] bool IsConfirmArmed() const { return confirmUntil >= 0.0; }
    [[nodiscard]] engine::ui::Text& Who() const { return *who.Get(); }
    [[nodiscard]] engine::ui::Text& Status() const { return *status.Get(); }
    [[nodiscard]] engine::ui::Text& DeleteLabel() const { return *deleteLabel.Get(); }
    [[nodiscard]] engine::ui::InputField& OldPassword() const { return *oldPw.Get(); }
    [[nodiscard]] engine::ui::InputField& NewPassword() const { return *newPw.Get(); }
    [[nodiscard]] engine::ui::InputField& NewPassword2() const { return *newPw2.Get(); }
    [[nodiscard]] engine::ui::InputField& DeletePassword() const { return *deletePw.Get(); }
    [[nodiscard]] engine::Object& Window() const { return *window.Get(); }
    [[nodiscard]] engine::Object& Backdrop() const { return *backdrop.Get(); }

private:
    static bool Create(engine::World& world);
    void Build(const engine::ui::InputField& fieldTemplate);
    engine::ui::InputField& Field(const engine::ui::InputField& fieldTemplate, const std::string& name,
                                  std::string_view placeholder, float y);
    void OpenPage(std::string_view page);
    void SetStatus(std::string_view text, engine::Color color);
    void ResetConfirm();
    [[nodiscard]] bool LocalPlayerInMatch() const;
    engine::web::WebRequestPtr Post(const std::string& url, std::string json, bool withSession);
    engine::Task ChangePasswordRoutine(std::string oldPassword, std::string newPassword);
    engine::Task DeleteRoutine(std::string password);

    engine::Handle<engine::Object> backdrop;
    engine::Handle<engine::Object> window;
    engine::Handle<engine::ui::Text> who;
    engine::Handle<engine::ui::InputField> oldPw;
    engine::Handle<engine::ui::InputField> newPw;
    engine::Handle<engine::ui::InputField> newPw2;
    engine::Handle<engine::ui::InputField> deletePw;
    engine::Handle<engine::ui::Button> saveButton;
    engine::Handle<engine::ui::Button> deleteButton;
    engine::Handle<engine::ui::Text> deleteLabel;
    engine::Handle<engine::ui::Text> status;
    double confirmUntil = -1.0;
    bool busy = false;

    WindowKit kit;
};

}  // namespace game
