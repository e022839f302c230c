/*
 * Answers the account requests of game clients, the game server and the sign-up page: login,
 * heartbeat, forced logout, password change, deletion and registration. A handler first rules out
 * bad input and callers without a right, and the helper that finds the fault has then already
 * written the reply, so the handler just returns. Password checks and hashing run before the
 * database is locked, because they are slow and the lock would hold up other requests. Only then
 * does a handler take the lock, write, and report success once the write has gone through.
 * Registration answers with HTML pages instead of JSON, since a browser form posts to it.
 */
#include "engine/log/Log.hpp"

#include "game/dto/ChangePasswordBody.hpp"
#include "game/dto/DeleteBody.hpp"
#include "game/dto/LoginRequest.hpp"
#include "game/dto/TokenResponse.hpp"

#include "backend/Accounts.hpp"
#include "backend/Http.hpp"
#include "backend/Routes.hpp"
#include "backend/Sessions.hpp"

#include <httplib.h>

#include <optional>

namespace backend {
namespace {

using game::dto::TokenResponse;

// Answers the refusals of a credential check; true when the check passed.
bool ReplyToCheck(httplib::Response& response, CredentialCheck outcome) {
    // There is no default label, so compilers can warn when an outcome is added to CredentialCheck
    // and not handled here.
    switch (outcome) {
        case CredentialCheck::Ok:
            return true;
        case CredentialCheck::Missing:
            ReplyText(response, 400, "Name and password required.");
            return false;
        case CredentialCheck::Limited:
            ReplyText(response, 429, "Too many attempts. Try again later.");
            return false;
        case CredentialCheck::Wrong:
            ReplyText(response, 401, "Wrong name or password.");
            return false;
        case CredentialCheck::Busy:
            ReplyBusy(response);
            return false;
    }
    return false;
}

// The ban is looked at only after the password matched, so a caller with a wrong password gets 401
// and does not learn that the account is banned.
void Login(Context& context, const httplib::Request& request, httplib::Response& response) {
    auto body = ReadBody<game::dto::LoginRequest>(request, response);
    if (!body) return;
    Verified verified = VerifyCredentials(context, body->username, body->password, RemoteAddress(request));
    if (!ReplyToCheck(response, verified.outcome)) return;
    const Account& account = verified.account;
    if (account.isBanned) {
        ReplyText(response, 403, "This account is banned.");
        return;
    }
    // The look for a live session and the opening of a new one share one lock and one transaction.
    // Otherwise two logins at the same moment could both find no session and both open one. The
    // early returns below roll back through the destructor of the transaction, which runs before
    // the lock is released because it was declared after it.
    Database::Access access = context.database->Lock();
    Transaction transaction(access);
    if (HasLiveSession(context, access, account.id)) {
        ReplyText(response, 409, "This account is already logged in.");
        return;
    }
    auto session = OpenSession(context, access, account.id);
    // The token is handed out only after the commit; a client never receives one for a session
    // that was rolled back.
    if (!session || !transaction.Commit()) {
        ReplyText(response, 500, "Login could not be stored.");
        return;
    }
    engine::log::Info("auth", "login userId={}", account.id);
    ReplyRecord(response, TokenResponse{.userId = static_cast<std::int32_t>(account.id),
                                        .token = session->token,
                                        .playerName = account.name,
                                        .level = account.level,
                                        .wonMatches = account.wonMatches,
                                        .gold = account.gold,
                                        .sessionId = session->sessionId});
}

void Heartbeat(Context& context, const httplib::Request& request, httplib::Response& response) {
    if (!Authenticate(context, request, response, SessionCheck::TokenOnly)) return;
    ReplyJson(response, {{"ok", true}});
}

// Called with the server key rather than a player's token, so the user id comes from the path:
// /auth/force-logout/42 ends the sessions of user 42.
void ForceLogout(Context& context, const httplib::Request& request, httplib::Response& response) {
    if (!RequireServerKey(context, request, response)) return;
    std::int64_t userId = 0;
    try {
        // The route lets through 1 to 18 digits, and 18 nines still fit in 64 bits, so the
        // conversion does not overflow for a path that matched. Widening the pattern to 19 digits
        // would make this catch reachable.
        userId = std::stoll(request.matches[1].str());
    } catch (const std::exception&) {
        ReplyText(response, 400, "Invalid user id.");
        return;
    }
    Database::Access access = context.database->Lock();
    EndSessions(access, userId);
    engine::log::Info("auth", "forced logout userId={}", userId);
    ReplyJson(response, {{"ok", true}});
}

void ChangePassword(Context& context, const httplib::Request& request, httplib::Response& response) {
    auto caller = Authenticate(context, request, response);
    if (!caller) return;
    auto body = ReadBody<game::dto::ChangePasswordBody>(request, response);
    if (!body) return;
    if (body->oldPassword.empty() || body->newPassword.empty()) {
        ReplyText(response, 400, "Both passwords required.");
        return;
    }
    // The new password is judged before the old one is verified, so one that breaks the rules
    // costs no hash and no failed attempt.
    if (auto reason = CheckNewPassword(body->newPassword)) {
        ReplyText(response, 400, *reason);
        return;
    }
    Verified verified = VerifyCredentials(context, caller->name, body->oldPassword, RemoteAddress(request));
    // Answered here and not by ReplyToCheck, whose 401 speaks of a wrong name; the caller's
    // session is valid and only the old password is not.
    if (verified.outcome == CredentialCheck::Wrong) {
        ReplyText(response, 403, "Current password is wrong.");
        return;
    }
    if (!ReplyToCheck(response, verified.outcome)) return;
    auto hashing = context.hashPool.Hash(body->newPassword, context.config.passwordParams);
    if (!hashing) {
        ReplyBusy(response);
        return;
    }
    // Blocks this request's thread until a hashing thread is done, which is why the database is
    // locked only on the next line.
    auto hash = hashing->get();
    Database::Access access = context.database->Lock();
    if (!hash || !access.Run("UPDATE users SET password_hash = ? WHERE id = ?", *hash, caller->userId)) {
        ReplyText(response, 500, "Password could not be changed.");
        return;
    }
    engine::log::Info("auth", "password changed userId={}", caller->userId);
    ReplyJson(response, {{"ok", true}});
}

// Needs name and password instead of a session. The one DELETE also removes the user's sessions,
// inventory, equipment, cosmetics and friend links through their ON DELETE CASCADE; reports hold
// no such reference and stay.
void DeleteAccount(Context& context, const httplib::Request& request, httplib::Response& response) {
    auto body = ReadBody<game::dto::DeleteBody>(request, response);
    if (!body) return;
    Verified verified = VerifyCredentials(context, body->username, body->password, RemoteAddress(request));
    if (!ReplyToCheck(response, verified.outcome)) return;
    Database::Access access = context.database->Lock();
    if (!access.Run("DELETE FROM users WHERE id = ?", verified.account.id)) {
        ReplyText(response, 500, "Account could not be deleted.");
        return;
    }
    engine::log::Info("auth", "account deleted userId={}", verified.account.id);
    ReplyJson(response, {{"ok", true}});
}

// The message is escaped because Register puts the submitted name into it.
void ReplyPage(httplib::Response& response, int status, std::string_view message) {
    response.status = status;
    response.set_content(
        "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\">"
        "<title>Quorvane account</title></head><body><p>" +
            EscapeHtml(message) + "</p><p><a href=\"/register.html\">Back</a></p></body></html>",
        "text/html; charset=utf-8");
}

// A new account with its password hashed on the hashing threads, or why not; nothing when their
// queue is full.
std::optional<engine::Result<std::int64_t>> CreateAccount(Context& context, const std::string& name,
                                                          const std::string& password, std::int64_t now) {
    // Refuses what it can before a hash is spent. The lock is not held while hashing, so another
    // request may take the name meanwhile; InsertUser then reports that.
    if (auto reason = CheckSignUp(*context.database, name, password)) return engine::Failure(*reason);
    auto hashing = context.hashPool.Hash(password, context.config.passwordParams);
    if (!hashing) return std::nullopt;
    auto hash = hashing->get();
    if (!hash) return engine::Failure(std::string("Password could not be stored."));
    return InsertUser(*context.database, name, *hash, now);
}

// The form of /register.html: name, password and its repeat as an urlencoded form.
void Register(Context& context, const httplib::Request& request, httplib::Response& response) {
    // A missing field reads as an empty string, so a form without either password passes the
    // comparison below and is refused later by the length rule.
    std::string name = request.get_param_value("username");
    std::string password = request.get_param_value("password");
    if (password != request.get_param_value("password2")) {
        ReplyPage(response, 400, "The passwords do not match.");
        return;
    }
    std::string address = RemoteAddress(request);
    std::int64_t now = context.Now();
    // The order matters: a blocked address stops at the first test and uses up no sign-up. The
    // sign-up is counted before the account exists, and the two branches below that make no
    // account give it back with Forgive.
    if (context.addressLimiter.IsBlocked(address, now) || !context.signUpLimiter.TryRecord(address, now)) {
        ReplyPage(response, 429, "Too many attempts. Try again later.");
        return;
    }
    auto created = CreateAccount(context, name, password, now);
    if (!created) {
        // Never checked: no account made and nothing to count against the address.
        context.signUpLimiter.Forgive(address);
        ReplyPage(response, 503, "Server busy. Try again shortly.");
        return;
    }
    if (!*created) {
        // Refused sign-ups count like failed logins, so names cannot be probed quickly; only
        // accounts made count against the sign-ups of the address.
        context.signUpLimiter.Forgive(address);
        context.addressLimiter.RecordFailure(address, now);
        ReplyPage(response, 400, created->error());
        return;
    }
    ReplyPage(response, 200, "Your account " + name + " is ready. You can log in now.");
}

}  // namespace

void RegisterAuthRoutes(httplib::Server& server, Context& context) {
    server.Post("/auth/login", Bind(context, &Login));
    server.Post("/auth/heartbeat", Bind(context, &Heartbeat));
    // Bind's handlers read the digits as the first capture group; a path with letters or more than
    // 18 digits does not match and never reaches ForceLogout.
    server.Post(R"(/auth/force-logout/(\d{1,18}))", Bind(context, &ForceLogout));
    server.Post("/auth/change-password", Bind(context, &ChangePassword));
    server.Post("/auth/delete-account", Bind(context, &DeleteAccount));
    server.Post("/auth/register", Bind(context, &Register));
}

}  // namespace backend
