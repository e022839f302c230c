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
    /// How long a requested logout waits for the server to close the connection (real seconds);
    /// then the client closes it itself.
    static constexpr double LogoutWaitLimit = 15.0;

    void Start() override;

    /// The login screen (or the scripted client) this manager reads and drives; may be none.
    ILoginView* uiLogin = nullptr;

    /// Both are ignored while a login, its game connection or a reconnect is under way.
    void LoginAsClient();
    void LoginAsHost();
    [[nodiscard]] bool IsLoginUnderWay() const;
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
    void StartLogin(bool isHost);
    engine::Task LoginCoroutine(bool isHost);
    engine::Task HeartbeatRoutine();
    engine::Task ReconnectRoutine();
    engine::Task WaitWhileConnecting();
    engine::Task LogoutWaitRoutine();
    // Requests are built and read outside the routines, which only hold them while they wait.
    engine::web::WebRequestPtr PostLogin(const dto::LoginRequest& typed);
    void FinishLogin(const dto::LoginRequest& typed, const engine::web::WebRequest& request, bool isHost);
    /// Whether the typed name and password are those of the backend session this client still
    /// holds (its game connection failed or was lost): logging in again would be refused while
    /// that session lives, so it is taken up again instead.
    [[nodiscard]] bool HoldsSessionOf(const dto::LoginRequest& typed) const;
    engine::web::WebRequestPtr PostHeartbeat(const std::string& token);
    engine::web::WebRequestPtr GetStats();
    void ApplyStats(const engine::web::WebRequest& request, PlayerAccount* account);
    void AcceptLogin(const dto::LoginRequest& typed, const dto::TokenResponse& reply);
    void ConnectAfterLogin(bool isHost);
    /// The bag screens and the logout button of the match HUD, when there is one.
    void HideMatchHud();
    /// Connected and let in by the server's authenticator.
    [[nodiscard]] bool IsClientConnected() const;
    /// Ends a connection attempt that has not got in, so that the next one starts afresh.
    engine::Task AbandonConnectAttempt();
    /// The server's answer when it refused the last connection; empty otherwise.
    [[nodiscard]] std::string ConnectRejection() const;

    bool connectionFailed = false;
    bool isLoginRequestRunning = false;
    bool hadGameSession = false;
    engine::CoroutineHandle heartbeatCoroutine;
    engine::CoroutineHandle reconnectRoutine;
    engine::CoroutineHandle logoutWait;
};

}  // namespace game
