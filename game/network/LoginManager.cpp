/*
 * Takes the player from typed credentials to the game server and back out again. LoginCoroutine
 * obtains a backend session, AcceptLogin stores it and starts the heartbeat, and ConnectAfterLogin
 * opens the game connection. The network manager then reports the outcome through
 * OnConnectedToGame or ConnectionFailed, and the latter starts the reconnect loop if a game had
 * been reached. ClientSession is emptied at each failure, while LoginCache keeps the login that a
 * reconnect needs, until a logout or giving up wipes the password.
 */
#include "game/network/LoginManager.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/json/Json.hpp"
#include "engine/log/Log.hpp"
#include "engine/web/WebRequest.hpp"

#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkManager.hpp"

#include "game/dto/LoginRequest.hpp"
#include "game/dto/TokenResponse.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/network/BackendConfig.hpp"
#include "game/network/ClientSession.hpp"
#include "engine/web/WorldWeb.hpp"
#include "game/network/ILoginView.hpp"
#include "game/network/JwtAuthenticator.hpp"
#include "game/network/LoginCache.hpp"
#include "game/network/NetworkSettings.hpp"
#include "game/player/PlayerAccount.hpp"
#include "game/ui/UILobby.hpp"
#include "game/ui/UIManager.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string_view>

namespace game {
namespace {

constexpr const char* Tag = "login";

std::string_view ResultName(engine::web::WebResult result) {
    switch (result) {
        case engine::web::WebResult::InProgress:
            return "InProgress";
        case engine::web::WebResult::ConnectionError:
            return "ConnectionError";
        case engine::web::WebResult::ProtocolError:
            return "ProtocolError";
        case engine::web::WebResult::Success:
            return "Success";
    }
    return "Unknown";
}

std::string Trimmed(const std::string& text) {
    constexpr std::string_view Blanks = " \t\r\n\v\f";
    const std::size_t first = text.find_first_not_of(Blanks);
    if (first == std::string::npos) return {};
    // The length counts both ends: in "  Ann b " the first kept index is 2 and the last is 6, so 5
    // characters remain and the inner blank stays.
    return text.substr(first, text.find_last_not_of(Blanks) - first + 1);
}

bool Contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

void LogLoginFailure(const engine::web::WebRequest& request) {
    engine::log::Error(Tag, "========== LOGIN FEHLER ==========");
    engine::log::Error(Tag, "URL: {}", request.Url());
    engine::log::Error(Tag, "Result: {0}", ResultName(request.Result()));
    engine::log::Error(Tag, "HTTP Status Code: {0}", request.Status());
    engine::log::Error(Tag, "{}", request.Error());
    engine::log::Error(Tag, "Response Body: {}", request.Body());
    engine::log::Error(Tag, "=================================");
}

}  // namespace

void LoginManager::Start() {
    if (uiLogin) uiLogin->ResetFields();
}

// ---- Login ----

void LoginManager::LoginAsClient() { StartLogin(false); }

void LoginManager::LoginAsHost() { StartLogin(true); }

// Covers the whole span of a login: the backend request, the reconnect loop and the game
// connection. An active client counts even when fully connected, so a login from within a game is
// refused too.
bool LoginManager::IsLoginUnderWay() const {
    return isLoginRequestRunning || IsReconnecting() || net::NetworkContext::Of(GetWorld()).Client().IsActive();
}

// A second press while the first login runs would be refused by the backend as a second login
// of the same account, and would show that refusal over the first login's progress.
void LoginManager::StartLogin(bool isHost) {
    if (IsLoginUnderWay()) {
        engine::log::Info(Tag, "[Login] Anmeldung läuft bereits.");
        return;
    }
    StartCoroutine(LoginCoroutine(isHost));
}

std::string LoginManager::LoginErrorText(const engine::web::WebRequest& request) {
    return LoginErrorText(request.Result() == engine::web::WebResult::ConnectionError, request.Status(),
                          request.Body());
}

// The order of the tests matters: the text about an account still logged in is looked for before
// any status is judged, and the general answers for below 500 and for the rest come last. A 403
// without "banned" in the body thus ends at "Login failed", and a 503 at "The server is having
// trouble".
std::string LoginManager::LoginErrorText(bool isConnectionError, long status, const std::string& body) {
    // Status 0 means that no HTTP answer arrived, so it is treated like a failed connection.
    if (isConnectionError || status == 0) {
        return "No connection to the server.\nPlease check your internet and try again.";
    }
    if (Contains(body, "already logged in"))
        return "This account is still logged in.\nPlease try again in a few minutes.";
    if (status == 403 && Contains(body, "banned"))
        return "This account has been banned\nfor breaking the Terms of Use.";
    if (status == 401) return "Wrong name or password.";
    if (status == 429) return "Too many attempts.\nPlease try again later.";
    if (status == 400 && Contains(body, "required")) return "Please enter your name and password.";
    // Also reached with status 200 when the backend reported success but its reply could not be
    // read.
    if (status < 500) return "Login failed. Please try again.";
    return "The server is having trouble.\nPlease try again later.";
}

// Started by StartLogin for a button press and awaited directly by ReconnectRoutine. It ends once
// the game connection has been started, not when it is up, so the reconnect loop has to wait for
// that separately.
engine::Task LoginManager::LoginCoroutine(bool isHost) {
    // Cleared for the new attempt; otherwise ConnectionFailed would ignore its failure as one
    // already handled.
    connectionFailed = false;
    // A logout whose disconnect never came is over once the player logs in again.
    intentionalDisconnect = false;
    isLoginRequestRunning = true;
    dto::LoginRequest typed;
    // Read once, before the waits, so later changes to the fields do not affect this login.
    if (uiLogin) typed = {uiLogin->NameText(), uiLogin->PasswordText()};
    // After a lost game connection the backend may still hold the session, and a fresh login would
    // be refused as a second one. A heartbeat with the kept token shows whether that session can
    // go on being used.
    if (HoldsSessionOf(typed)) {
        // Uses the token from the cache, because ConnectionFailed has already emptied the one in
        // ClientSession.
        engine::web::WebRequestPtr check = PostHeartbeat(LoginCache::Of(GetWorld()).cachedLogin.token);
        // GCC 12 destroys a captured handle of an awaited temporary twice: the frame keeps the
        // request alive and the predicate holds a plain pointer.
        const engine::web::WebRequest* pendingCheck = check.get();
        co_await engine::WaitUntil([pendingCheck] { return pendingCheck->IsDone(); });
        // The cache is compared again because it may have changed during the wait, for instance
        // when a logout wiped the password.
        if (check->IsSuccess() && HoldsSessionOf(typed)) {
            isLoginRequestRunning = false;
            // A copy, since AcceptLogin assigns to the very cache entry this comes from.
            const dto::TokenResponse kept = LoginCache::Of(GetWorld()).cachedLogin;
            AcceptLogin(typed, kept);
            engine::log::Info(Tag, "[Login] Bestehende Sitzung von {} wird weiter genutzt.", kept.playerName);
            ConnectAfterLogin(isHost);
            co_return;
        }
    }
    // Reached without a kept session for these credentials, and also when the heartbeat for it
    // failed.
    engine::web::WebRequestPtr request = PostLogin(typed);
    const engine::web::WebRequest* pending = request.get();
    co_await engine::WaitUntil([pending] { return pending->IsDone(); });
    // Nothing suspends between this and the start of the game connection, after which the active
    // client is what keeps a second login out.
    isLoginRequestRunning = false;
    FinishLogin(typed, *request, isHost);
}

// Compares the name exactly as typed, surrounding blanks included: "Ann " does not match a session
// opened as "Ann". A wiped password means that there is no session to take up.
bool LoginManager::HoldsSessionOf(const dto::LoginRequest& typed) const {
    const LoginCache& cache = LoginCache::Of(GetWorld());
    return !cache.cachedLogin.token.empty() && !cache.sessionPass.empty() && typed.username == cache.sessionUser &&
           typed.password == cache.sessionPass;
}

engine::web::WebRequestPtr LoginManager::PostLogin(const dto::LoginRequest& typed) {
    engine::World& world = GetWorld();
    std::string json = engine::json::ToJson(typed);
    engine::web::WebRequestPtr request = engine::web::WebClientOf(world).PostJson(BackendConfig::Of(world).Login(), json,
                                                                     BackendConfig::Headers(), RequestTimeoutSeconds);
    std::fill(json.begin(), json.end(), '\0');
    return request;
}

void LoginManager::FinishLogin(const dto::LoginRequest& typed, const engine::web::WebRequest& request, bool isHost) {
    // A failed request gets an empty result instead of a parse, so one test for a record covers
    // both a refusal and an unreadable reply.
    const auto reply = request.IsSuccess() ? engine::json::FromJson<dto::TokenResponse>(request.Body())
                                           : engine::json::ReadResult<dto::TokenResponse>{};
    // A success without a readable reply carries no token: connecting with it could only fail.
    if (!reply.HasRecord()) {
        LogLoginFailure(request);
        if (uiLogin) uiLogin->ShowMessage(LoginErrorText(request));
        return;
    }
    AcceptLogin(typed, reply.record);
    engine::log::Info(Tag, "Successful login from player {}", reply.record.playerName);
    ConnectAfterLogin(isHost);
}

// Must run before ConnectAfterLogin, because the authenticator reads ClientSession as soon as the
// game connection asks for credentials.
void LoginManager::AcceptLogin(const dto::LoginRequest& typed, const dto::TokenResponse& reply) {
    LoginCache& cache = LoginCache::Of(GetWorld());
    cache.cachedLogin = reply;
    cache.loggedInUsername = Trimmed(typed.username);
    cache.sessionUser = typed.username;
    // Overwrites the previous password first; a plain assignment could leave parts of it in the
    // old buffer.
    cache.WipePassword();
    cache.sessionPass = typed.password;
    ClientSession& session = ClientSession::Of(GetWorld());
    session.jwtToken = reply.token;
    session.sessionId = reply.sessionId;
    // The old loop is stopped first, so that repeated logins do not leave several heartbeats
    // running.
    StopHeartbeat();
    heartbeatCoroutine = StartCoroutine(HeartbeatRoutine());
}

void LoginManager::ConnectAfterLogin(bool isHost) {
    auto* manager = GetWorld().FindFirst<net::NetworkManager>(true);
    if (!manager) {
        engine::log::Error(Tag, "[Login] no network manager in the scene");
        return;
    }
    // A host plays on its own server, so neither the server address nor the connecting panel is
    // needed.
    if (isHost) {
        manager->StartHost();
        return;
    }
    if (uiLogin) uiLogin->ShowConnecting();
    // Set before the client starts, because the check of the server's key reads this address to
    // recognise a local server.
    manager->networkAddress = NetworkSettings::Of(GetWorld()).serverAddress;
    engine::log::Info(Tag, "[Login] Verbinde mit Spielserver {}", manager->networkAddress);
    manager->StartClient();
}

// ---- Heartbeat ----

engine::Task LoginManager::HeartbeatRoutine() {
    while (true) {
        co_await engine::Seconds(HeartbeatInterval);
        // Read anew for each beat, so a changed token is picked up.
        engine::web::WebRequestPtr request = PostHeartbeat(ClientSession::Of(GetWorld()).Token());
        // GCC 12 destroys a captured handle of an awaited temporary twice: the frame keeps the
        // request alive and the predicate holds a plain pointer.
        const engine::web::WebRequest* pending = request.get();
        co_await engine::WaitUntil([pending] { return pending->IsDone(); });
        // A missed beat is only logged; neither the game connection nor the loop ends because of
        // it.
        if (!request->IsSuccess()) engine::log::Warn(Tag, "Heartbeat fehlgeschlagen: {}", request->Error());
    }
}

engine::web::WebRequestPtr LoginManager::PostHeartbeat(const std::string& token) {
    engine::World& world = GetWorld();
    BackendConfig::Headers headers{{"Authorization", "Bearer " + token}};
    return engine::web::WebClientOf(world).PostEmptyForm(BackendConfig::Of(world).Heartbeat(), headers, RequestTimeoutSeconds);
}

void LoginManager::StopHeartbeat() {
    // Makes the call harmless when no heartbeat runs, which lets login, failure and logout all
    // call it without asking first.
    if (heartbeatCoroutine.IsNull()) return;
    StopCoroutine(heartbeatCoroutine);
    heartbeatCoroutine = {};
}

// ---- Statistics refresh ----

engine::Task LoginManager::RefreshStatsCoroutine() {
    engine::World& world = GetWorld();
    const net::NetworkIdentity* local = net::NetworkContext::Of(world).Client().LocalPlayer();
    if (!local) {
        engine::log::Error(Tag, "localPlayer missing");
        co_return;
    }
    // Held through a handle because the player object may be destroyed while the request runs;
    // ApplyStats checks for null afterwards.
    const engine::Handle<PlayerAccount> account(local->GetObject().Get<PlayerAccount>());
    if (!account) {
        engine::log::Error(Tag, "PlayerAccount missing");
        co_return;
    }
    engine::web::WebRequestPtr request = GetStats();
    // GCC 12 destroys a captured handle of an awaited temporary twice: the frame keeps the
    // request alive and the predicate holds a plain pointer.
    const engine::web::WebRequest* pending = request.get();
    co_await engine::WaitUntil([pending] { return pending->IsDone(); });
    ApplyStats(*request, account.Get());
}

engine::web::WebRequestPtr LoginManager::GetStats() {
    engine::World& world = GetWorld();
    const ClientSession& session = ClientSession::Of(world);
    return engine::web::WebClientOf(world).Get(BackendConfig::Of(world).Stats(),
                                  BackendConfig::SessionHeaders(session.Token(), session.Session()),
                                  RequestTimeoutSeconds);
}

void LoginManager::ApplyStats(const engine::web::WebRequest& request, PlayerAccount* account) {
    if (!request.IsSuccess()) {
        engine::log::Error(Tag, "{}", request.Error());
        engine::log::Error(Tag, "{}", request.Body());
        return;
    }
    if (!account) return;
    const dto::TokenResponse reply = engine::json::FromJson<dto::TokenResponse>(request.Body()).record;
    // The client's own copy: the server's next update overwrites it.
    account->userId = reply.userId;
    account->playerName = reply.playerName;
    account->gold = reply.gold;
    account->wonMatches = reply.wonMatches;
    if (UILobby* lobby = UILobby::Instance(GetWorld())) lobby->RefreshAccountUI();
}

// ---- Game connection ----

bool LoginManager::IsClientConnected() const {
    const net::NetworkClient& client = net::NetworkContext::Of(GetWorld()).Client();
    return client.IsConnected() && client.isAuthenticated;
}

// Ends an attempt that is still on its way and returns only when the client is inactive. A
// confirmed connection is left alone, so the call is harmless if the attempt succeeded at the last
// moment.
engine::Task LoginManager::AbandonConnectAttempt() {
    const net::NetworkClient* client = &net::NetworkContext::Of(GetWorld()).Client();
    if (!client->IsActive() || IsClientConnected()) co_return;
    auto* manager = GetWorld().FindFirst<net::NetworkManager>(true);
    if (!manager) co_return;
    manager->StopClient();
    // The transport reports the end at its next poll; a new attempt must not receive that report.
    co_await engine::WaitUntil([client] { return !client->IsActive(); });
}

std::string LoginManager::ConnectRejection() const {
    const auto* authenticator = GetWorld().FindFirst<JwtAuthenticator>(true);
    return authenticator ? authenticator->Rejection() : std::string();
}

// Stops the reconnect loop from outside, so the loop's closing part, which wipes the password and
// reports giving up, does not run after a success.
void LoginManager::OnConnectedToGame() {
    hadGameSession = true;
    intentionalDisconnect = false;
    if (reconnectRoutine.IsNull()) return;
    StopCoroutine(reconnectRoutine);
    reconnectRoutine = {};
    engine::log::Info(Tag, "[Reconnect] Wieder verbunden.");
}

// A transport error and the disconnect that follows it are one failure: the second call finds
// the flag set and does nothing until the next login clears it.
void LoginManager::ConnectionFailed() {
    if (connectionFailed) return;
    connectionFailed = true;
    StopHeartbeat();
    // The game connection's credentials go, but the token and password in LoginCache stay, because
    // the reconnect loop needs them.
    ClientSession::Of(GetWorld()).Clear();
    HideMatchHud();
    if (uiLogin) uiLogin->ShowLogin();
    // A server that answered and refused is not offline: its answer is what the player needs.
    const std::string rejection = ConnectRejection();
    // The loop is already running and makes the next try itself. A second one is not started, and
    // only an explicit refusal is worth showing over its progress text.
    if (!reconnectRoutine.IsNull()) {
        if (uiLogin && !rejection.empty()) uiLogin->ShowMessage(rejection);
        return;
    }
    // A reconnect needs a game that was actually reached and a kept password. A first login whose
    // connection fails therefore shows a message at once, while a loss during play starts the
    // loop.
    if (!hadGameSession || LoginCache::Of(GetWorld()).sessionPass.empty()) {
        if (uiLogin) uiLogin->ShowMessage(rejection.empty() ? std::string("Server is offline.") : rejection);
        return;
    }
    // Set again only by OnConnectedToGame, so one reached game gives rise to one reconnect loop.
    hadGameSession = false;
    reconnectRoutine = StartCoroutine(ReconnectRoutine());
}

void LoginManager::SetIntentionalDisconnect(bool value) {
    intentionalDisconnect = value;
    // Clearing the flag does nothing else. Setting it also rules out a reconnect, both through the
    // session flag and through the missing password.
    if (!value) return;
    hadGameSession = false;
    LoginCache::Of(GetWorld()).WipePassword();
}

void LoginManager::HideMatchHud() {
    UIManager* hud = UIManager::Instance(GetWorld());
    if (!hud) return;
    hud->HideInventoryUI();
    hud->HideLogoutButton();
}

// ---- Reconnect ----

engine::Task LoginManager::WaitWhileConnecting() {
    const net::NetworkClient& client = net::NetworkContext::Of(GetWorld()).Client();
    double waited = 0.0;
    while (client.IsActive() && !IsClientConnected() && waited < ConnectWaitLimit) {
        co_await engine::NextFrame();
        waited += GetWorld().GetTime().unscaledDeltaTime;
    }
}

// Each round waits, gives an earlier attempt its chance, and then makes a complete login of its
// own. Connection state is asked again after each wait, since it can change while the loop is
// suspended.
engine::Task LoginManager::ReconnectRoutine() {
    engine::log::Info(Tag, "[Reconnect] Verbindung verloren – verbinde neu.");
    const LoginCache& cache = LoginCache::Of(GetWorld());
    for (std::size_t attempt = 1; attempt <= ReconnectWaits.size(); ++attempt) {
        if (uiLogin)
            uiLogin->ShowMessage(
                fmt::format("Connection lost. Reconnecting... ({0}/{1})", attempt, ReconnectWaits.size()));
        // Attempts are counted from 1 for the message, so attempt 1 uses the entry at index 0.
        co_await engine::RealSeconds(ReconnectWaits[attempt - 1]);
        if (IsClientConnected()) break;
        co_await WaitWhileConnecting();
        if (IsClientConnected()) break;
        // The transport may go on trying well past our wait: this try starts a connection of its own.
        co_await AbandonConnectAttempt();
        // LoginCoroutine reads the credentials from the login screen, so they have to be back in
        // the fields before it runs.
        if (uiLogin) uiLogin->SetCredentials(cache.sessionUser, cache.sessionPass);
        // Called directly because StartLogin counts a running reconnect as a login under way and
        // would refuse.
        co_await LoginCoroutine(false);
        co_await WaitWhileConnecting();
        if (IsClientConnected()) break;
        // The backend session this try opened stays with us: the next try takes it up again.
        co_await AbandonConnectAttempt();
    }
    // Cleared on each way out of the loop; a stale handle would make later logins look like a
    // reconnect and be refused.
    reconnectRoutine = {};
    if (IsClientConnected()) co_return;
    engine::log::Info(Tag, "[Reconnect] Aufgegeben.");
    // Nothing will log in again on its own: the kept password goes.
    LoginCache::Of(GetWorld()).WipePassword();
    if (uiLogin) {
        // Wiping removes only the password, so the name can still be put back for the player.
        uiLogin->SetCredentials(cache.sessionUser, std::string());
        uiLogin->ShowLogin();
        uiLogin->ShowMessage("Connection lost. Please log in again.");
    }
}

// ---- Logout ----

void LoginManager::OnLogoutButtonClicked() {
    engine::log::Info(Tag, "[Logout] Logout-Button geklickt.");
    // A second click while the first logout is on its way sends nothing more.
    if (intentionalDisconnect) return;
    HideMatchHud();
    const net::NetworkIdentity* local = net::NetworkContext::Of(GetWorld()).Client().LocalPlayer();
    LobbyPlayer* record = local ? local->GetObject().Get<LobbyPlayer>() : nullptr;
    if (!record) {
        engine::log::Error(Tag, "[Logout] LobbyPlayer nicht gefunden.");
        return;
    }
    // Set before the request goes out, so that the disconnect it causes is already recognised as a
    // logout and not answered with a reconnect.
    SetIntentionalDisconnect(true);
    // The name stays in its field for the next login, and only the password is emptied.
    if (uiLogin) uiLogin->SetCredentials(uiLogin->NameText(), std::string());
    record->CmdRequestLogout();
    // A timer left from an earlier logout could run out early and close this connection before its
    // data is saved.
    if (!logoutWait.IsNull()) StopCoroutine(logoutWait);
    logoutWait = StartCoroutine(LogoutWaitRoutine());
}

// The server closes the connection once it has saved and logged the user out. A server that
// never does must not leave the client half logged out: the client then closes it itself.
engine::Task LoginManager::LogoutWaitRoutine() {
    co_await engine::RealSeconds(LogoutWaitLimit);
    logoutWait = {};
    // The flag is cleared when the disconnect arrives or the player logs in again; in both cases
    // there is nothing left to close.
    if (!intentionalDisconnect) co_return;
    auto* manager = GetWorld().FindFirst<net::NetworkManager>(true);
    if (!manager || !manager->Client().IsActive()) co_return;
    engine::log::Warn(Tag, "[Logout] Server hat die Verbindung nicht beendet – trenne selbst.");
    // The flag is still set here, so OnClientDisconnect finishes this like a logout the server
    // completed: credentials emptied, heartbeat stopped, login panel shown.
    manager->StopClient();
}

}  // namespace game
