/*
 * Answers the /stats requests: a player's own numbers, gold and win changes, the leaderboard and
 * player reports. A handler refuses a request by writing the error reply and returning at once, so
 * the code after a check can rely on it. Sessions are looked up before the handler takes the
 * database lock, and the lock's Access then lives until the handler returns. Gold changes all pass
 * through AddGold, whose outcome ReplyToGoldChange turns into an error reply or leave to go on.
 */
#include "engine/log/Log.hpp"

#include "game/dto/AddWinRequest.hpp"
#include "game/dto/AddWinResponse.hpp"
#include "game/dto/ChangeGoldRequest.hpp"
#include "game/dto/DebugAddGoldRequest.hpp"
#include "game/dto/DebugAddGoldResponse.hpp"
#include "game/dto/LeaderboardResponse.hpp"
#include "game/dto/ReportBody.hpp"
#include "game/dto/TokenResponse.hpp"

#include "backend/Accounts.hpp"
#include "backend/Http.hpp"
#include "backend/Routes.hpp"
#include "backend/Secrets.hpp"
#include "backend/Sessions.hpp"

#include <httplib.h>

#include <limits>

namespace backend {
namespace {

// Caps both gold and the win count, which the replies carry as 32-bit numbers; the narrowing casts
// in AddGold rely on it.
constexpr std::int64_t MaxGold = std::numeric_limits<std::int32_t>::max();
constexpr int MaxLeaderboardCount = 100;
// Compared with std::string::size(), so it counts bytes, not characters; a context of exactly 8192
// bytes still passes.
constexpr std::size_t MaxReportContextBytes = 8 * 1024;

// Leaves the token and session id at their defaults; ReplyStats removes both keys once the record
// has become JSON.
game::dto::TokenResponse StatsOf(const Account& account) {
    game::dto::TokenResponse stats;
    stats.userId = static_cast<std::int32_t>(account.id);
    stats.playerName = account.name;
    stats.level = account.level;
    stats.wonMatches = account.wonMatches;
    stats.gold = account.gold;
    return stats;
}

// The stats reply carries no token or session id: it answers who the caller is.
void ReplyStats(httplib::Response& response, const Account& account) {
    engine::json::Value value = engine::json::ToValue(StatsOf(account));
    value.erase("token");
    value.erase("sessionId");
    ReplyJson(response, value);
}

void Me(Context& context, const httplib::Request& request, httplib::Response& response) {
    auto caller = Authenticate(context, request, response);
    if (!caller) return;
    Database::Access access = context.database->Lock();
    auto account = FindAccount(access, caller->userId);
    // The session was checked before the lock was taken, so its account may not be found here.
    // That is a 401, while the gold routes answer 404 for it.
    if (!account) {
        ReplyText(response, 401, "Account not found.");
        return;
    }
    ReplyStats(response, *account);
}

// Why a gold change stopped, kept apart because each reason gets its own HTTP status. Only Done
// means that AddGold has filled in `after`.
enum class GoldChange { Done, NoAccount, TooLittle, TooMuch, Failed };

// Adds `amount` (negative takes) within one transaction, so concurrent changes all count.
GoldChange AddGold(Database::Access& access, std::int64_t userId, std::int64_t amount, std::int64_t wins,
                   Account& after) {
    // The new gold is computed here from the row just read and stored as an absolute number, so
    // the read and the write must share this transaction. The early returns leave before anything
    // is written.
    Transaction transaction(access);
    auto account = FindAccount(access, userId);
    if (!account) return GoldChange::NoAccount;
    // `amount` makes this a 64-bit sum: 2147483600 + 100 gives 2147483700, which is found to be
    // over MaxGold instead of wrapping to a negative number.
    std::int64_t gold = account->gold + amount;
    // Spending down to exactly zero is allowed: with 30 gold, -30 leaves 0 and passes, while -50
    // gives -20 and is refused.
    if (gold < 0) return GoldChange::TooLittle;
    if (gold > MaxGold || account->wonMatches + wins > MaxGold) return GoldChange::TooMuch;
    // Gold and wins change in one statement, so neither can be saved without the other. Commit is
    // tried only when the update ran.
    if (!access.Run("UPDATE users SET gold = ?, won_matches = won_matches + ? WHERE id = ?", gold, wins, userId) ||
        !transaction.Commit()) {
        return GoldChange::Failed;
    }
    // The new state is worked out from the row read instead of being queried again, and only after
    // the commit, so a failed change leaves `after` untouched.
    after = *account;
    after.gold = static_cast<int>(gold);
    after.wonMatches = static_cast<int>(account->wonMatches + wins);
    return GoldChange::Done;
}

// On true nothing has been written and the caller still owes the reply; on false the error reply
// is already in place and the caller must just return.
bool ReplyToGoldChange(httplib::Response& response, GoldChange outcome) {
    switch (outcome) {
        case GoldChange::Done:
            return true;
        case GoldChange::NoAccount:
            ReplyText(response, 404, "Account not found.");
            return false;
        case GoldChange::TooLittle:
            ReplyText(response, 409, "Not enough gold.");
            return false;
        case GoldChange::TooMuch:
            ReplyText(response, 400, "Gold limit reached.");
            return false;
        case GoldChange::Failed:
            ReplyText(response, 500, "Gold could not be changed.");
            return false;
    }
    return false;
}

void ChangeGold(Context& context, const httplib::Request& request, httplib::Response& response) {
    auto body = ReadBody<game::dto::ChangeGoldRequest>(request, response);
    if (!body) return;
    // Only an increase needs the server key. A player's own session is enough to spend gold, or to
    // send a zero amount, which changes nothing.
    if (body->amount > 0 && !RequireServerKey(context, request, response)) return;
    auto caller = Authenticate(context, request, response);
    if (!caller) return;
    // The session decides whose gold changes; the id in the body has to agree with it and cannot
    // select another account.
    if (body->userId != caller->userId) {
        ReplyText(response, 403, "Gold of another account.");
        return;
    }
    Database::Access access = context.database->Lock();
    Account after;
    if (!ReplyToGoldChange(response, AddGold(access, caller->userId, body->amount, 0, after))) return;
    ReplyStats(response, after);
}

void AddWin(Context& context, const httplib::Request& request, httplib::Response& response) {
    // Both proofs are needed: the key shows that a game server is calling, and the session names
    // the player who won.
    if (!RequireServerKey(context, request, response)) return;
    auto caller = Authenticate(context, request, response);
    if (!caller) return;
    auto body = ReadBody<game::dto::AddWinRequest>(request, response);
    if (!body) return;
    // AddGold would treat a negative amount as spending, so it is stopped here. Zero passes, and
    // the win still counts.
    if (body->gold < 0) {
        ReplyText(response, 400, "Gold must not be negative.");
        return;
    }
    Database::Access access = context.database->Lock();
    Account after;
    if (!ReplyToGoldChange(response, AddGold(access, caller->userId, body->gold, 1, after))) return;
    engine::log::Info("stats", "win saved userId={}", caller->userId);
    ReplyRecord(response, game::dto::AddWinResponse{.wonMatches = after.wonMatches, .gold = after.gold});
}

void DebugAddGold(Context& context, const httplib::Request& request, httplib::Response& response) {
    const std::string& expected = context.config.debugKey;
    std::string presented = RequestHeader(request, "X-Debug-Key");
    // An empty configured key turns this route off. No session is asked for: the key alone admits
    // the call, and the body names the account.
    if (expected.empty() || presented.empty() || !SecretEquals(presented, expected)) {
        ReplyText(response, 403, "Debug key required.");
        return;
    }
    auto body = ReadBody<game::dto::DebugAddGoldRequest>(request, response);
    if (!body) return;
    if (body->amount <= 0) {
        ReplyText(response, 400, "Amount must be positive.");
        return;
    }
    Database::Access access = context.database->Lock();
    Account after;
    if (!ReplyToGoldChange(response, AddGold(access, body->userId, body->amount, 0, after))) return;
    engine::log::Info("stats", "debug gold userId={} amount={}", body->userId, body->amount);
    ReplyRecord(response, game::dto::DebugAddGoldResponse{.gold = after.gold});
}

// Gives 10 when the parameter is absent, but nothing when it is present and unusable, so that a
// mistyped count is answered with 400 instead of a default list.
std::optional<int> ParseCount(const httplib::Request& request) {
    if (!request.has_param("count")) return 10;
    std::string text = request.get_param_value("count");
    // Digits only and at most three of them, so std::stoi below cannot throw or overflow. "007" is
    // read as 7; "-5", "+5" and "1000" are refused.
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    int count = std::stoi(text);
    if (count < 1 || count > MaxLeaderboardCount) return std::nullopt;
    return count;
}

void Leaderboard(Context& context, const httplib::Request& request, httplib::Response& response) {
    auto count = ParseCount(request);
    if (!count) {
        ReplyText(response, 400, "count: 1 to 100.");
        return;
    }
    // The board is public: without a live session it is still sent, just with no row marked and no
    // entry for the caller.
    auto caller = OptionalCaller(context, request);
    Database::Access access = context.database->Lock();
    game::dto::LeaderboardResponse board;
    // Creates the list up front, so it exists even when no row comes back.
    board.top.emplace();
    Statement rows = access.Bound(
        "SELECT id, name, won_matches FROM users WHERE is_banned = 0 AND won_matches > 0 "
        "ORDER BY won_matches DESC, id ASC LIMIT ?",
        *count);
    while (rows.Step()) {
        bool isMe = caller && rows.Int(0) == caller->userId;
        // The size is read before the row is added, so the first row gets rank 1. Players with
        // equal wins get different ranks, the lower id first.
        board.top->push_back({.rank = static_cast<std::int32_t>(board.top->size() + 1),
                              .name = rows.Text(1),
                              .wins = static_cast<std::int32_t>(rows.Int(2)),
                              .me = isMe});
    }
    if (caller) {
        auto account = FindAccount(access, caller->userId);
        if (account) {
            // Rank in the same order as the list: more wins first, then older accounts.
            auto ahead = access.QueryInt(
                "SELECT COUNT(*) FROM users WHERE is_banned = 0 AND won_matches > 0 AND "
                "(won_matches > ? OR (won_matches = ? AND id < ?))",
                account->wonMatches, account->wonMatches, account->id);
            // The caller's entry is filled in even when they are below the listed rows. With 7
            // wins and id 12, players with 8 or more wins, or with 7 and a lower id, are ahead;
            // three of those make rank 4. A caller without wins ranks right after everyone who has
            // one.
            board.me = game::dto::LeaderboardEntry{.rank = static_cast<std::int32_t>(ahead.value_or(0) + 1),
                                                   .name = account->name,
                                                   .wins = account->wonMatches,
                                                   .me = true};
        }
    }
    ReplyRecord(response, board);
}

// One report per reporter and reported player is kept: a new one replaces the one before, so
// reporting a player again brings their latest lines without piling up copies.
bool StoreReport(Database::Access& access, std::int64_t reporterId, const std::string& reportedName,
                 const game::dto::ReportBody& body, std::int64_t now) {
    Transaction transaction(access);
    // MAX over no rows still returns a row, holding NULL, so the test below asks for a positive id
    // and not just for a value.
    auto earlier = access.QueryInt("SELECT MAX(id) FROM reports WHERE reporter_id = ? AND reported_name = ?",
                                   reporterId, reportedName);
    bool isStored = earlier && *earlier > 0
                        ? access.Run("UPDATE reports SET reason = ?, context = ?, created_at = ? WHERE id = ?",
                                     body.Reason, body.Context, now, *earlier)
                        : access.Run("INSERT INTO reports (reporter_id, reported_name, reason, context, created_at) "
                                     "VALUES (?, ?, ?, ?, ?)",
                                     reporterId, reportedName, body.Reason, body.Context, now);
    return isStored && transaction.Commit();
}

void Report(Context& context, const httplib::Request& request, httplib::Response& response) {
    auto caller = Authenticate(context, request, response);
    if (!caller) return;
    auto body = ReadBody<game::dto::ReportBody>(request, response);
    if (!body) return;
    // The match is exact, including case.
    if (body->Reason != "chat" && body->Reason != "cheating" && body->Reason != "other") {
        ReplyText(response, 400, "Unknown report reason.");
        return;
    }
    if (body->Context.size() > MaxReportContextBytes) {
        ReplyText(response, 400, "Report context too long.");
        return;
    }
    Database::Access access = context.database->Lock();
    auto reported = FindAccount(access, body->Name);
    if (!reported) {
        ReplyText(response, 404, "Player not found.");
        return;
    }
    if (reported->id == caller->userId) {
        ReplyText(response, 400, "You cannot report yourself.");
        return;
    }
    std::string reporterKey = std::to_string(caller->userId);
    // Counted only after the checks above, so a report refused for its reason, length or player
    // does not use up the reporter's allowance.
    if (!context.reportLimiter.TryRecord(reporterKey, context.Now())) {
        ReplyText(response, 429, "Too many reports. Try again later.");
        return;
    }
    // Stores the name from the account row rather than the one sent, because StoreReport finds the
    // earlier report by that name. If storing fails, the attempt just recorded is forgiven.
    if (!StoreReport(access, caller->userId, reported->name, *body, context.Now())) {
        context.reportLimiter.Forgive(reporterKey);
        ReplyText(response, 500, "Report could not be stored.");
        return;
    }
    engine::log::Info("stats", "report stored reporter={} reported={}", caller->userId, reported->id);
    ReplyJson(response, {{"ok", true}});
}

}  // namespace

// The routes that only show stats are GET; those that change gold or wins or file a report are
// POST.
void RegisterStatsRoutes(httplib::Server& server, Context& context) {
    server.Get("/stats/me", Bind(context, &Me));
    server.Post("/stats/change-gold", Bind(context, &ChangeGold));
    server.Post("/stats/add-win", Bind(context, &AddWin));
    server.Post("/stats/debug-add-gold", Bind(context, &DebugAddGold));
    server.Get("/stats/leaderboard", Bind(context, &Leaderboard));
    server.Post("/stats/report", Bind(context, &Report));
}

}  // namespace backend
