/*
 * Decides from a request's headers who is calling, using the sessions table. OpenSession hands out
 * a token and a session id and stores only their digests; FindSession later looks the session up
 * by the token's digest. Each accepted call moves last_seen forward, so a session ends once it has
 * been idle for sessionExpirySeconds. The functions that take a Database::Access work on the one
 * their caller already holds.
 */
#include "backend/Sessions.hpp"

#include "backend/Http.hpp"
#include "backend/Secrets.hpp"

#include <httplib.h>

namespace backend {
namespace {

constexpr std::size_t SecretBytes = 32;  // 256 random bits for tokens and session ids

// The scheme is matched exactly, capitals included. Extra spaces before the token are dropped, and
// a missing header or spaces alone give an empty token.
std::string BearerToken(const httplib::Request& request) {
    std::string header = request.get_header_value("Authorization");
    constexpr std::string_view Prefix = "Bearer ";
    if (header.compare(0, Prefix.size(), Prefix) != 0) return {};  // "Bearer" alone: no token
    std::string token = header.substr(Prefix.size());
    auto first = token.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : token.substr(first);
}

std::optional<Caller> FindSession(Context& context, const std::string& token, const std::string* sessionId) {
    if (token.empty()) return std::nullopt;
    std::int64_t now = context.Now();
    std::string tokenHash = DigestSecret(token);
    Database::Access access = context.database->Lock();
    Caller caller;
    std::string sessionHash;
    bool isExpired = false;
    bool isBanned = false;
    {
        // The block ends the statement before the DELETE or UPDATE on the same access, so the
        // values are taken out first.
        Statement row = access.Bound(
            "SELECT s.user_id, s.session_hash, s.last_seen, u.name, u.is_banned FROM sessions s "
            "JOIN users u ON u.id = s.user_id WHERE s.token_hash = ?",
            tokenHash);
        if (!row.Step()) return std::nullopt;
        caller = Caller{row.Int(0), row.Text(3)};
        sessionHash = row.Text(1);
        // With last_seen 1000 and 90 seconds allowed, the session lives at 1089 and is over at
        // 1090; HasLiveSession and IsOnline draw the same line.
        isExpired = row.Int(2) + context.config.sessionExpirySeconds <= now;
        isBanned = row.Int(4) != 0;
    }
    if (isExpired || isBanned) {
        static_cast<void>(access.Run("DELETE FROM sessions WHERE token_hash = ?", tokenHash));
        return std::nullopt;
    }
    // Comes before the UPDATE, so a wrong session id neither ends the session nor prolongs it.
    if (sessionId && !SecretEquals(DigestSecret(*sessionId), sessionHash)) return std::nullopt;
    static_cast<void>(access.Run("UPDATE sessions SET last_seen = ? WHERE token_hash = ?", now, tokenHash));
    return caller;
}

}  // namespace

// When this gives nothing, the 401 is already in the response and the handler has only to return.
std::optional<Caller> Authenticate(Context& context, const httplib::Request& request, httplib::Response& response,
                                   SessionCheck check) {
    std::string token = BearerToken(request);
    std::string sessionId = request.get_header_value("X-Session-Id");
    if (token.empty() || (check == SessionCheck::TokenAndSessionId && sessionId.empty())) {
        ReplyText(response, 401, "Login required.");
        return std::nullopt;
    }
    auto caller = FindSession(context, token, check == SessionCheck::TokenAndSessionId ? &sessionId : nullptr);
    if (!caller) ReplyText(response, 401, "Session expired or unknown.");
    return caller;
}

// Writes no reply when there is no caller; a valid token still prolongs its session through
// FindSession.
std::optional<Caller> OptionalCaller(Context& context, const httplib::Request& request) {
    return FindSession(context, BearerToken(request), nullptr);
}

bool RequireServerKey(Context& context, const httplib::Request& request, httplib::Response& response) {
    const std::string& expected = context.config.serverKey;
    std::string presented = request.get_header_value("X-Server-Key");
    // The empty checks come first: without a configured key no presented value, not even an empty
    // one, is accepted.
    if (expected.empty() || presented.empty() || !SecretEquals(presented, expected)) {
        ReplyText(response, 403, "Server key required.");
        return false;
    }
    return true;
}

// Removes the user's expired sessions first, so that the count covers live ones; IsOnline filters
// by time instead and changes nothing.
bool HasLiveSession(Context& context, Database::Access& access, std::int64_t userId) {
    std::int64_t cutoff = context.Now() - context.config.sessionExpirySeconds;
    static_cast<void>(access.Run("DELETE FROM sessions WHERE user_id = ? AND last_seen <= ?", userId, cutoff));
    return access.QueryInt("SELECT COUNT(*) FROM sessions WHERE user_id = ?", userId).value_or(0) > 0;
}

bool IsOnline(Context& context, Database::Access& access, std::int64_t userId) {
    std::int64_t cutoff = context.Now() - context.config.sessionExpirySeconds;
    return access.QueryInt("SELECT COUNT(*) FROM sessions WHERE user_id = ? AND last_seen > ?", userId, cutoff)
               .value_or(0) > 0;
}

// The plain token and id leave only in the returned value, so they cannot be read back from the
// table later.
std::optional<NewSession> OpenSession(Context& context, Database::Access& access, std::int64_t userId) {
    NewSession session{RandomHex(SecretBytes), RandomHex(SecretBytes)};
    if (!access.Run("INSERT INTO sessions (token_hash, session_hash, user_id, last_seen) VALUES (?, ?, ?, ?)",
                    DigestSecret(session.token), DigestSecret(session.sessionId), userId, context.Now())) {
        return std::nullopt;
    }
    return session;
}

void EndSessions(Database::Access& access, std::int64_t userId) {
    static_cast<void>(access.Run("DELETE FROM sessions WHERE user_id = ?", userId));
}

}  // namespace backend
