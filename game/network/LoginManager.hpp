#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Task.hpp"
#include "engine/web/WebRequest.hpp"

#include <array>
#include <string>

namespace game::dto {
struct LoginRequest;
struct TokenResponse;
}  // namespace game::dto

namespace game {

class ILoginView;
class PlayerAccount;

/// The client's login session: logs in at the backend, keeps the heartbeat, connects to the game
/// server, refreshes the local account figures, reconnects after an unexpected loss and starts
/// the logout the player asks for. Its screen is reached only through ILoginView.
class LoginManager final : public engine::Component {
public:
    static constexpr std::array<double, 6> ReconnectWaits{2.0, 4.0, 6.0, 10.0, 12.0, 15.0};
    static constexpr double HeartbeatInterval = 30.0;
    /// How long a reconnect try waits for a connection in progress (real seconds).
    static constexpr double ConnectWaitLimit = 10.0;
    /// Every backend call of the login session ends after this many seconds.
    static constexpr int RequestTimeoutSeconds = 10;

    void Start() override;

    /// The login screen (or the scripted client) this manager reads and drives; may be none.
    ILoginView* uiLogin = nullptr;

    void LoginAsClient();
    void LoginAsHost();
    [[nodiscard]] static std::string LoginErrorText(const engine::web::WebRequest& request);
    /// The same for a request's outcome: a connection error, the status (0: no answer), the body.
    [[nodiscard]] static std::string LoginErrorText(bool isConnectionError, long status, const std::string& body);

    void StopHeartbeat();
    [[nodiscard]] bool IsHeartbeatRunning() const { return !heartbeatCoroutine.IsNull(); }
    engine::Task RefreshStatsCoroutine();

    void OnConnectedToGame();
    void ConnectionFailed();
    void SetIntentionalDisconnect(bool value);
    [[nodiscard]] bool IntentionalDisconnect() const { return intentionalDisconnect; }
    [[nodiscard]] bool IsReconnecting() const { return !reconnectRoutine.IsNull(); }
    void OnLogoutButtonClicked();

    bool intentionalDisconnect = false;

private:
    engine::Task LoginCoroutine(bool isHost);
    engine::Task HeartbeatRoutine();
    engine::Task ReconnectRoutine();
    engine::Task WaitWhileConnecting();
    // Requests are built and read outside the routines, which only hold them while they wait.
    engine::web::WebRequestPtr PostLogin(const dto::LoginRequest& typed);
    void FinishLogin(const dto::LoginRequest& typed, const engine::web::WebRequest& request, bool isHost);
    engine::web::WebRequestPtr PostHeartbeat();
    engine::web::WebRequestPtr GetStats();
    void ApplyStats(const engine::web::WebRequest& request, PlayerAccount* account);
    void AcceptLogin(const dto::LoginRequest& typed, const dto::TokenResponse& reply);
    void ConnectAfterLogin(bool isHost);
    /// The bag screens and the logout button of the match HUD, when there is one.
    void HideMatchHud();
    [[nodiscard]] bool IsClientConnected() const;

    bool connectionFailed = false;
    bool hadGameSession = false;
    engine::CoroutineHandle heartbeatCoroutine;
    engine::CoroutineHandle reconnectRoutine;
};

}  // namespace game
