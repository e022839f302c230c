/*
 * Serves the friends list and the three actions that change it: asking, accepting and removing. A
 * friendship is one row in friend_links, stored in the direction it was asked for, so lookups that
 * ignore direction have to match both orders. Handlers authenticate, read the body if there is
 * one, and only then take the database lock. The three that write also open a Transaction, which
 * rolls back on the early returns. On success they all answer with the caller's whole list, built
 * under that same lock.
 */
#include "game/dto/FriendList.hpp"
#include "game/dto/NameBody.hpp"
#include "game/dto/UserBody.hpp"

#include "backend/Accounts.hpp"
#include "backend/Http.hpp"
#include "backend/Routes.hpp"
#include "backend/Sessions.hpp"

#include <httplib.h>

namespace backend {
namespace {

// Counts pending requests as well as accepted friends, in both directions.
constexpr int MaxFriendLinks = 200;

// Runs one of the ListOf queries, which must select id and name in that order and take the user id
// as their only parameter. The row order of the query is kept in the result.
std::vector<game::dto::FriendDto> Query(Context& context, Database::Access& access, const char* sql,
                                        std::int64_t userId) {
    // Rows are gathered first and turned into records afterwards. The inner block ends the
    // statement, and so resets it, before IsOnline is given the same access.
    std::vector<std::pair<std::int64_t, std::string>> people;
    {
        Statement rows = access.Bound(sql, userId);
        while (rows.Step()) people.emplace_back(rows.Int(0), rows.Text(1));
    }
    std::vector<game::dto::FriendDto> list;
    for (auto& [id, name] : people) {
        // The record carries a 32-bit user id, while the lookup by IsOnline uses the full 64-bit
        // one.
        list.push_back({.userId = static_cast<std::int32_t>(id),
                        .name = std::move(name),
                        .online = IsOnline(context, access, id)});
    }
    return list;
}

// Splits the user's links into three lists by is_accepted and by which side the user is on. A
// pending row thus shows as outgoing for its requester and as incoming for its addressee.
game::dto::FriendList ListOf(Context& context, Database::Access& access, std::int64_t userId) {
    game::dto::FriendList list;
    // The CASE picks the other side of the link. For user 7, the row (7, 9) joins user 9 and the
    // row (4, 7) joins user 4. ?1 stands in several places but is bound once.
    list.friends = Query(context, access,
                         "SELECT u.id, u.name FROM friend_links f JOIN users u ON u.id = "
                         "CASE WHEN f.requester_id = ?1 THEN f.addressee_id ELSE f.requester_id END "
                         "WHERE f.is_accepted = 1 AND (f.requester_id = ?1 OR f.addressee_id = ?1) "
                         "ORDER BY u.name COLLATE NOCASE",
                         userId);
    list.incoming = Query(context, access,
                          "SELECT u.id, u.name FROM friend_links f JOIN users u ON u.id = "
                          "f.requester_id WHERE f.is_accepted = 0 AND f.addressee_id = ?1 "
                          "ORDER BY f.created_at, u.id",
                          userId);
    list.outgoing = Query(context, access,
                          "SELECT u.id, u.name FROM friend_links f JOIN users u ON u.id = "
                          "f.addressee_id WHERE f.is_accepted = 0 AND f.requester_id = ?1 "
                          "ORDER BY f.created_at, u.id",
                          userId);
    return list;
}

// The link between two accounts in either direction: (requester, accepted), if any.
std::optional<std::pair<std::int64_t, bool>> LinkBetween(Database::Access& access, std::int64_t a, std::int64_t b) {
    // The two plain ? take numbers 1 and 2, so ?2 and ?1 in the second half reuse a and b swapped,
    // and two bound values cover both directions.
    Statement row = access.Bound(
        "SELECT requester_id, is_accepted FROM friend_links WHERE (requester_id = ? AND "
        "addressee_id = ?) OR (requester_id = ?2 AND addressee_id = ?1)",
        a, b);
    if (!row.Step()) return std::nullopt;
    return std::make_pair(row.Int(0), row.Int(1) != 0);
}

void List(Context& context, const httplib::Request& request, httplib::Response& response) {
    auto caller = Authenticate(context, request, response);
    if (!caller) return;
    Database::Access access = context.database->Lock();
    ReplyRecord(response, ListOf(context, access, caller->userId));
}

// Stores a new request, or accepts the one the other player has already sent. The name is looked
// up in the accounts, and an unknown name answers 404.
void Request(Context& context, const httplib::Request& request, httplib::Response& response) {
    auto caller = Authenticate(context, request, response);
    if (!caller) return;
    auto body = ReadBody<game::dto::NameBody>(request, response);
    if (!body) return;
    Database::Access access = context.database->Lock();
    // Opened before the lookups, so that the link found and the row written belong to one atomic
    // step. It is declared after access and so destroyed first, which means a rollback still runs
    // under the lock.
    Transaction transaction(access);
    auto other = FindAccount(access, body->name);
    if (!other) return ReplyText(response, 404, "Player not found.");
    if (other->id == caller->userId) return ReplyText(response, 400, "You cannot add yourself.");
    auto link = LinkBetween(access, caller->userId, other->id);
    if (link && link->second) return ReplyText(response, 409, "You are already friends.");
    // Past this check, a link that exists can only be a pending one sent by the other player.
    if (link && link->first == caller->userId) return ReplyText(response, 409, "Request already sent.");
    bool isStored = false;
    if (link) {
        // They asked first: asking back accepts.
        isStored = access.Run(
            "UPDATE friend_links SET is_accepted = 1 WHERE requester_id = ? AND "
            "addressee_id = ?",
            other->id, caller->userId);
    } else {
        // The limit is checked for the caller only, and only when a new row is added. With 199
        // links the insert goes ahead; with 200 it is refused.
        auto links = access.QueryInt("SELECT COUNT(*) FROM friend_links WHERE requester_id = ? OR addressee_id = ?1",
                                     caller->userId);
        if (links.value_or(0) >= MaxFriendLinks) return ReplyText(response, 409, "Friends list is full.");
        isStored = access.Run(
            "INSERT INTO friend_links (requester_id, addressee_id, created_at) "
            "VALUES (?, ?, ?)",
            caller->userId, other->id, context.Now());
    }
    // The list is read after the commit, so the answer holds the new state.
    if (!isStored || !transaction.Commit()) return ReplyText(response, 500, "Request failed.");
    ReplyRecord(response, ListOf(context, access, caller->userId));
}

// Accepts a request the given user sent to the caller. The caller is bound as addressee, so nobody
// can accept a request they sent themselves.
void Accept(Context& context, const httplib::Request& request, httplib::Response& response) {
    auto caller = Authenticate(context, request, response);
    if (!caller) return;
    auto body = ReadBody<game::dto::UserBody>(request, response);
    if (!body) return;
    Database::Access access = context.database->Lock();
    Transaction transaction(access);
    bool isStored = access.Run(
        "UPDATE friend_links SET is_accepted = 1 WHERE requester_id = ? AND "
        "addressee_id = ? AND is_accepted = 0",
        static_cast<std::int64_t>(body->userId), caller->userId);
    if (!isStored) return ReplyText(response, 500, "Accept failed.");
    // Changes() tells of the latest statement, so it is read before another one runs. Zero means
    // no pending row matched, which includes a request accepted earlier.
    if (access.Changes() == 0) return ReplyText(response, 404, "No such friend request.");
    if (!transaction.Commit()) return ReplyText(response, 500, "Accept failed.");
    ReplyRecord(response, ListOf(context, access, caller->userId));
}

// Deletes the link whatever its state, so this one route ends a friendship, withdraws a sent
// request and declines a received one.
void Remove(Context& context, const httplib::Request& request, httplib::Response& response) {
    auto caller = Authenticate(context, request, response);
    if (!caller) return;
    auto body = ReadBody<game::dto::UserBody>(request, response);
    if (!body) return;
    Database::Access access = context.database->Lock();
    Transaction transaction(access);
    bool isStored = access.Run(
        "DELETE FROM friend_links WHERE (requester_id = ? AND addressee_id = ?) "
        "OR (requester_id = ?2 AND addressee_id = ?1)",
        caller->userId, static_cast<std::int64_t>(body->userId));
    if (!isStored) return ReplyText(response, 500, "Remove failed.");
    if (access.Changes() == 0) return ReplyText(response, 404, "Not on your list.");
    if (!transaction.Commit()) return ReplyText(response, 500, "Remove failed.");
    ReplyRecord(response, ListOf(context, access, caller->userId));
}

}  // namespace

// The route that only reads is a GET; those that change rows are POSTs.
void RegisterFriendsRoutes(httplib::Server& server, Context& context) {
    server.Get("/stats/friends", Bind(context, &List));
    server.Post("/stats/friends/request", Bind(context, &Request));
    server.Post("/stats/friends/accept", Bind(context, &Accept));
    server.Post("/stats/friends/remove", Bind(context, &Remove));
}

}  // namespace backend
