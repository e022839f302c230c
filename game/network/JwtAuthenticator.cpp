/*
 * Decides on the server whether a connection may play, by asking the backend who owns the token
 * the client sent. A request passes through OnAuthRequestMessage and VerifyRoutine, then ends in
 * FinishVerify or Reject; a deadline started with the connection cuts off whatever takes too long.
 * The map of checks, keyed by connection id, is what these steps share and what stops repeated
 * requests. The client's half sends the stored credentials and records the server's refusal for
 * the login manager to show.
 */
#include "game/network/JwtAuthenticator.hpp"

#include "engine/core/World.hpp"
#include "engine/json/Json.hpp"
#include "engine/log/Log.hpp"

#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkConnection.hpp"
#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkServer.hpp"

#include "game/dto/MeResponse.hpp"
#include "game/network/BackendConfig.hpp"
#include "game/network/ClientSession.hpp"
#include "game/network/SaveThenLogout.hpp"
#include "engine/web/WorldWeb.hpp"

#include <algorithm>
#include <cctype>

namespace game {
namespace {

constexpr const char* Tag = "auth";

bool IsBlank(const std::optional<std::string>& text) {
    // An empty text counts as blank as well. The character is taken as unsigned because isspace is
    // undefined for negative values.
    return !text || std::all_of(text->begin(), text->end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

}  // namespace

net::NetworkServer& JwtAuthenticator::Server() const { return net::NetworkContext::Of(GetWorld()).Server(); }

// ---- Server ----

void JwtAuthenticator::OnStartServer() {
    Server().RegisterHandler<AuthRequestMessage>(
        [this](net::NetworkConnection& connection, AuthRequestMessage& message) {
            OnAuthRequestMessage(connection, message);
        },
        false);
    // Removes the entry of a departed connection, so that a later connection given the same id
    // does not inherit its state.
    Server().onDisconnected.Subscribe(
        this, [this](net::NetworkConnection& connection) { checks.erase(connection.ConnectionId()); });
}

void JwtAuthenticator::OnStopServer() {
    Server().onDisconnected.Unsubscribe(this);
    checks.clear();
}

// The client speaks first; the deadline keeps silent or stalling peers from holding a slot.
void JwtAuthenticator::OnServerAuthenticate(net::NetworkConnection& connection) {
    StartCoroutine(AuthenticationDeadline(connection.ConnectionId()));
}

void JwtAuthenticator::OnAuthRequestMessage(net::NetworkConnection& connection, const AuthRequestMessage& message) {
    // One check per connection: a repeated request while one runs, after a rejection or after
    // acceptance never reaches the backend again.
    if (connection.isAuthenticated || connection.authenticationData.has_value() ||
        checks.contains(connection.ConnectionId())) {
        return;
    }
    if (IsBlank(message.token) || IsBlank(message.sessionId)) {
        Reject(connection, NoTokenText);
        return;
    }
    // Entered before the coroutine starts, so a second request arriving during the backend call is
    // ignored. The dereferences below are valid because IsBlank has already turned away unset
    // values.
    checks[connection.ConnectionId()] = CheckState::Verifying;
    StartCoroutine(VerifyRoutine(connection.ConnectionId(), *message.token, *message.sessionId));
}

// Works with the connection's id rather than a reference, since the client may leave during the
// wait. Token and session id are taken by value so that they live in the coroutine's own frame.
engine::Task JwtAuthenticator::VerifyRoutine(int connectionId, std::string token, std::string sessionId) {
    engine::World& world = GetWorld();
    engine::web::WebRequestPtr request = engine::web::WebClientOf(world).Get(
        BackendConfig::Of(world).Stats(), BackendConfig::SessionHeaders(token, sessionId), VerifyTimeoutSeconds);
    // The awaited predicate holds a plain pointer: the frame's own handle keeps the request alive.
    const engine::web::WebRequest* pending = request.get();
    co_await engine::WaitUntil([pending] { return pending->IsDone(); });
    // Looked up again after the wait; if the client has gone, the backend's answer is dropped.
    net::NetworkConnection* connection = Server().FindConnection(connectionId);
    if (!connection) co_return;
    if (!request->IsSuccess()) {
        engine::log::Warn(Tag, "[Auth] Backend lehnt Token ab ({0}): {1}", request->Status(), request->Error());
        // Only a 401 tells the player to log in again. Other failures, such as a 500 or a timeout,
        // say nothing about the token and get the general text.
        Reject(*connection, request->Status() == 401 ? ExpiredText : NotVerifiedText);
        co_return;
    }
    const auto reply = engine::json::FromJson<dto::MeResponse>(request->Body());
    if (reply.IsUnreadable()) {
        engine::log::Error(Tag, "[Auth] Ungültige Backend-Antwort: {}", reply.error);
        Reject(*connection, NotVerifiedText);
        co_return;
    }
    // Ids start at 1 here: a reply with user id 0 or below does not name an account, even if it
    // was readable.
    if (!reply.HasRecord() || reply.record.userId <= 0) {
        Reject(*connection, NotVerifiedText);
        co_return;
    }
    FinishVerify(*connection, AuthData{.userId = reply.record.userId,
                                       .playerName = reply.record.playerName,
                                       .wonMatches = reply.record.wonMatches,
                                       .gold = reply.record.gold,
                                       .token = std::move(token),
                                       .sessionId = std::move(sessionId)});
}

// Nothing suspends between the check for a double login and the storing of the account data. Of
// two verifications finishing for the same user, the later one therefore finds the earlier one's
// data and is refused.
void JwtAuthenticator::FinishVerify(net::NetworkConnection& connection, AuthData data) {
    // One live connection per account: a second one would share the first one's player data.
    if (IsUserConnected(data.userId, connection.ConnectionId())) {
        engine::log::Warn(Tag, "[Auth] User {} ist bereits verbunden – Verbindung {} abgelehnt.", data.userId,
                          connection.ConnectionId());
        Reject(connection, NotVerifiedText);
        return;
    }
    // Until the earlier connection's data is saved and the user logged out at the backend, a new
    // connection would get a second player object, and that logout would end the new session.
    if (const auto* chain = GetWorld().FindFirst<SaveThenLogout>(true); chain && chain->IsLeaving(data.userId)) {
        engine::log::Warn(Tag, "[Auth] User {} meldet sich noch ab – Verbindung {} abgelehnt.", data.userId,
                          connection.ConnectionId());
        Reject(connection, NotVerifiedText);
        return;
    }
    // From here on the stored account data takes over the job of blocking repeated requests.
    checks.erase(connection.ConnectionId());
    engine::log::Info(Tag, "[Auth] User {0} ({1}) angemeldet.", data.userId, data.playerName);
    // Stored before ServerAccept, so that the code which acceptance sets off can already read the
    // account.
    connection.authenticationData = std::move(data);
    connection.Send(AuthResponseMessage{.success = true, .message = std::string(AuthenticatedText)});
    ServerAccept(connection);
}

bool JwtAuthenticator::IsUserConnected(std::int32_t userId, int exceptConnectionId) const {
    for (const net::NetworkConnection* other : Server().Connections()) {
        if (other->ConnectionId() == exceptConnectionId) continue;
        // The pointer form of any_cast gives null for a connection that has no account data yet,
        // so unverified connections are passed over.
        const auto* data = std::any_cast<AuthData>(&other->authenticationData);
        if (data && data->userId == userId) return true;
    }
    return false;
}

void JwtAuthenticator::Reject(net::NetworkConnection& connection, const std::string& message) {
    connection.Send(AuthResponseMessage{.success = false, .message = message});
    connection.isAuthenticated = false;
    // Makes further requests from this connection ineffective and tells the deadline to leave the
    // closing to DelayedDisconnect.
    checks[connection.ConnectionId()] = CheckState::Rejecting;
    StartCoroutine(DelayedDisconnect(connection.ConnectionId()));
}

engine::Task JwtAuthenticator::DelayedDisconnect(int connectionId) {
    // The pause gives the failure message time to reach the client before the connection closes.
    co_await engine::Seconds(RejectDelaySeconds);
    if (net::NetworkConnection* connection = Server().FindConnection(connectionId)) ServerReject(*connection);
}

// Started for every connection handed to OnServerAuthenticate and not cancelled on success; it
// finds out at the end whether there is still something to do.
engine::Task JwtAuthenticator::AuthenticationDeadline(int connectionId) {
    co_await engine::Seconds(AuthenticationDeadlineSeconds);
    net::NetworkConnection* connection = Server().FindConnection(connectionId);
    if (!connection || connection->isAuthenticated) co_return;
    const auto check = checks.find(connectionId);
    // A check that is still verifying gives no extension: a request arriving at second 14 is cut
    // off at second 15, although the backend call alone may take 10.
    if (check != checks.end() && check->second == CheckState::Rejecting) co_return;
    engine::log::Warn(Tag, "[Auth] Verbindung {} nach {} s nicht angemeldet – getrennt.", connectionId,
                      AuthenticationDeadlineSeconds);
    ServerReject(*connection);
}

// ---- Client ----

void JwtAuthenticator::OnStartClient() {
    // A refusal from an earlier attempt must not be shown for the new one.
    rejection.clear();
    net::NetworkContext::Of(GetWorld())
        .Client()
        .RegisterHandler<AuthResponseMessage>([this](AuthResponseMessage& message) { OnAuthResponseMessage(message); },
                                              false);
}

void JwtAuthenticator::OnClientAuthenticate() {
    engine::log::Info(Tag, "Sending JWT Token");
    const ClientSession& session = ClientSession::Of(GetWorld());
    // The values go out as they are. Unset before the first login or empty after a failure, they
    // are both blank to the server, which answers "No token".
    net::NetworkContext::Of(GetWorld()).Client().Send(AuthRequestMessage{session.jwtToken, session.sessionId});
}

void JwtAuthenticator::OnAuthResponseMessage(const AuthResponseMessage& message) {
    // The verdict counts once; a repeated answer must not start the game a second time.
    if (net::NetworkContext::Of(GetWorld()).Client().isAuthenticated) return;
    if (message.success) {
        engine::log::Info(Tag, "Client Auth Success");
        ClientAccept();
        return;
    }
    // Stored before ClientReject, so that the text is there when the login manager handles the
    // lost connection. A refusal without a text leaves it empty, and the player is then told that
    // the server is offline.
    rejection = message.message.value_or(std::string());
    engine::log::Error(Tag, "Auth Failed: {}", rejection);
    ClientReject();
}

}  // namespace game
