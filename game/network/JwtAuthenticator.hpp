#pragma once

#include "engine/core/Task.hpp"

#include "net/core/NetworkAuthenticator.hpp"

#include "game/network/AuthData.hpp"
#include "game/network/AuthMessages.hpp"

#include <string>
#include <unordered_map>

namespace net {
class NetworkServer;
}

namespace game {

/// Lets a connection in only after the backend confirmed the client's login. The client sends
/// its token and session id; the server asks the backend who that is, keeps the answer on the
/// connection, or answers with a failure and drops the connection half a second later.
class JwtAuthenticator final : public net::NetworkAuthenticator {
public:
    static constexpr int VerifyTimeoutSeconds = 10;
    static constexpr double RejectDelaySeconds = 0.5;
    /// A connection that is not accepted by then is dropped.
    static constexpr double AuthenticationDeadlineSeconds = 15.0;

    static constexpr const char* NoTokenText = "No token";
    static constexpr const char* ExpiredText = "Login expired. Please log in again.";
    static constexpr const char* NotVerifiedText = "Login could not be verified.";
    static constexpr const char* AuthenticatedText = "Authenticated";

    void OnStartServer() override;
    void OnStopServer() override;
    void OnServerAuthenticate(net::NetworkConnection& connection) override;
    void OnStartClient() override;
    void OnClientAuthenticate() override;

    void OnAuthRequestMessage(net::NetworkConnection& connection, const AuthRequestMessage& message);
    void OnAuthResponseMessage(const AuthResponseMessage& message);
    /// Answers with the failure and drops the connection after the reject delay.
    void Reject(net::NetworkConnection& connection, const std::string& message);
    /// Client: the server's failure text for the current connection; empty unless it refused.
    [[nodiscard]] const std::string& Rejection() const { return rejection; }

private:
    enum class CheckState { Verifying, Rejecting };

    [[nodiscard]] net::NetworkServer& Server() const;
    engine::Task VerifyRoutine(int connectionId, std::string token, std::string sessionId);
    engine::Task DelayedDisconnect(int connectionId);
    engine::Task AuthenticationDeadline(int connectionId);
    void FinishVerify(net::NetworkConnection& connection, AuthData data);
    [[nodiscard]] bool IsUserConnected(std::int32_t userId, int exceptConnectionId) const;

    std::unordered_map<int, CheckState> checks;
    std::string rejection;
};

}  // namespace game
