#pragma once

#include <string>

namespace game {

/// What the login logic needs of a login screen: the typed credentials and the panels it switches.
/// The desktop login screen and the scripted client both implement it.
class ILoginView {
public:
    virtual ~ILoginView() = default;

    [[nodiscard]] virtual std::string NameText() const = 0;
    [[nodiscard]] virtual std::string PasswordText() const = 0;
    /// Puts a name and password back into the fields (the automatic re-login).
    virtual void SetCredentials(const std::string& name, const std::string& password) = 0;
    /// Both fields empty and not taking keys, nothing selected.
    virtual void ResetFields() = 0;

    virtual void ShowConnecting() = 0;
    virtual void ShowMessage(const std::string& text) = 0;
    virtual void HideMessage() = 0;
    /// The login panel replaces the lobby panel.
    virtual void ShowLogin() = 0;
    /// The lobby panel replaces the login panel.
    virtual void ShowLobby() = 0;
};

}  // namespace game
