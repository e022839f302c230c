#pragma once

#include "backend/Context.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace backend {

/// The account a request acts for, from a live session.
struct Caller {
    std::int64_t userId = 0;
    std::string name;
};

struct NewSession {
    std::string token;
    std::string sessionId;
};

enum class SessionCheck { TokenAndSessionId, TokenOnly };

/// The caller of a live session named by "Authorization: Bearer <token>" (and "X-Session-Id"
/// unless TokenOnly); the session's silence clock restarts. Otherwise answers 401.
std::optional<Caller> Authenticate(Context& context, const httplib::Request& request, httplib::Response& response,
                                   SessionCheck check = SessionCheck::TokenAndSessionId);

/// The caller of a live session named by the bearer token alone, or nothing; answers nothing.
std::optional<Caller> OptionalCaller(Context& context, const httplib::Request& request);

/// True when "X-Server-Key" equals the configured key; otherwise answers 403. With no key
/// configured every server-only call is refused.
bool RequireServerKey(Context& context, const httplib::Request& request, httplib::Response& response);

/// Session rows of one user: ended sessions are removed first, so "alive" means heard from
/// within the expiry.
bool HasLiveSession(Context& context, Database::Access& access, std::int64_t userId);
std::optional<NewSession> OpenSession(Context& context, Database::Access& access, std::int64_t userId);
void EndSessions(Database::Access& access, std::int64_t userId);
bool IsOnline(Context& context, Database::Access& access, std::int64_t userId);

}  // namespace backend
