/*
 * Stands in for a login screen in tests: it returns the credentials a test has set, and counts or
 * stores the calls made by the login logic for the test to read from the public fields.
 */
#pragma once

#include "engine/core/Component.hpp"

#include "game/network/ILoginView.hpp"

#include <string>
#include <vector>

namespace testsupport {

/// What the login logic shows, as a screen would.
class RecordingView final : public engine::Component, public game::ILoginView {
public:
    [[nodiscard]] std::string NameText() const override { return name; }
    [[nodiscard]] std::string PasswordText() const override { return password; }
    void SetCredentials(const std::string& newName, const std::string& newPassword) override {
        name = newName;
        password = newPassword;
    }
    void ResetFields() override { SetCredentials(std::string(), std::string()); }
    void ShowConnecting() override { ++connectingShown; }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    // Hiding leaves the list untouched, so a test can still read messages that are no longer
    // shown.
    void HideMessage() override {}
    void ShowLogin() override { ++loginShown; }
    void ShowLobby() override { ++lobbyShown; }

    // Calling back() on an empty vector is undefined, hence the empty string when nothing was
    // shown.
    [[nodiscard]] std::string LastMessage() const { return messages.empty() ? std::string() : messages.back(); }

    std::string name;
    std::string password;
    std::vector<std::string> messages;
    int connectingShown = 0;
    int loginShown = 0;
    int lobbyShown = 0;
};

}  // namespace testsupport
