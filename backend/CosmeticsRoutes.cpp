/*
 * Lists, sells and claims cosmetics for the logged-in player. Each handler authenticates first,
 * then locks the database, and the two that write do so in a transaction that rolls back on any
 * early return. All of them answer with the same record, built by Owned from the items and gold in
 * the database. The prices in the shared context decide what counts as a cosmetic.
 */
#include "engine/log/Log.hpp"

#include "game/dto/CosmeticsResponse.hpp"
#include "game/dto/UnlockRequestDto.hpp"

#include "backend/Accounts.hpp"
#include "backend/Http.hpp"
#include "backend/Routes.hpp"
#include "backend/Sessions.hpp"

#include <httplib.h>

#include <vector>

namespace backend {
namespace {

// Works on the caller's lock and so sees the uncommitted changes of its open transaction. A user
// who no longer exists gets 0 gold.
game::dto::CosmeticsResponse Owned(Database::Access& access, std::int64_t userId, bool isAlreadyOwned) {
    game::dto::CosmeticsResponse reply;
    Statement rows = access.Bound("SELECT item_id FROM cosmetics WHERE user_id = ? ORDER BY item_id", userId);
    while (rows.Step()) reply.unlocked.push_back(static_cast<std::int32_t>(rows.Int(0)));
    auto account = FindAccount(access, userId);
    reply.gold = account ? account->gold : 0;
    reply.alreadyOwned = isAlreadyOwned;
    return reply;
}

void List(Context& context, const httplib::Request& request, httplib::Response& response) {
    auto caller = Authenticate(context, request, response);
    if (!caller) return;
    Database::Access access = context.database->Lock();
    ReplyRecord(response, Owned(access, caller->userId, false));
}

void Unlock(Context& context, const httplib::Request& request, httplib::Response& response) {
    auto caller = Authenticate(context, request, response);
    if (!caller) return;
    auto body = ReadBody<game::dto::UnlockRequestDto>(request, response);
    if (!body) return;
    auto price = context.cosmeticPrices.find(body->itemId);
    if (price == context.cosmeticPrices.end()) {
        ReplyText(response, 400, "Unknown cosmetic item.");
        return;
    }
    // Ownership, balance and payment are handled under one lock, so two unlocks at once cannot
    // spend the same gold.
    Database::Access access = context.database->Lock();
    Transaction transaction(access);
    auto isOwned = access.QueryInt("SELECT COUNT(*) FROM cosmetics WHERE user_id = ? AND item_id = ?", caller->userId,
                                   body->itemId);
    // A repeated unlock is answered as a success with alreadyOwned set and costs nothing. If the
    // count itself fails it is taken as 0, and the primary key of cosmetics still refuses a second
    // row.
    if (isOwned.value_or(0) > 0) {
        ReplyRecord(response, Owned(access, caller->userId, true));
        return;
    }
    auto account = FindAccount(access, caller->userId);
    // A price equal to the balance is allowed: 100 gold buys an item for 100 and leaves 0, while
    // 101 is refused.
    if (!account || account->gold < price->second) {
        ReplyText(response, 409, "Not enough gold.");
        return;
    }
    bool isStored = access.Run("UPDATE users SET gold = gold - ? WHERE id = ?", price->second, caller->userId) &&
                    access.Run("INSERT INTO cosmetics (user_id, item_id) VALUES (?, ?)", caller->userId, body->itemId);
    // Read before the commit, so it already shows the reduced gold and the new item, but it is
    // sent only once the commit succeeded.
    game::dto::CosmeticsResponse reply = Owned(access, caller->userId, false);
    if (!isStored || !transaction.Commit()) {
        ReplyText(response, 500, "Cosmetic could not be unlocked.");
        return;
    }
    engine::log::Info("cosmetics", "unlocked userId={} itemId={}", caller->userId, body->itemId);
    ReplyRecord(response, reply);
}

// Cosmetics that reached the saved bag as items become owned and leave the bag.
void ClaimItems(Context& context, const httplib::Request& request, httplib::Response& response) {
    auto caller = Authenticate(context, request, response);
    if (!caller) return;
    Database::Access access = context.database->Lock();
    Transaction transaction(access);
    std::vector<std::int64_t> claimed;
    {
        // The ids are collected first, and the block ends the query before rows are deleted from
        // the table it reads.
        Statement rows = access.Bound("SELECT item_id FROM inventory WHERE user_id = ?", caller->userId);
        while (rows.Step()) {
            if (context.IsCosmetic(static_cast<int>(rows.Int(0)))) claimed.push_back(rows.Int(0));
        }
    }
    bool isStored = true;
    // An item in two slots is listed twice: the first round stores it and empties both slots, the
    // second inserts and deletes nothing and still succeeds. OR IGNORE also covers items owned
    // before. After a failure the remaining statements are skipped.
    for (std::int64_t itemId : claimed) {
        isStored =
            isStored &&
            access.Run("INSERT OR IGNORE INTO cosmetics (user_id, item_id) VALUES (?, ?)", caller->userId, itemId) &&
            access.Run("DELETE FROM inventory WHERE user_id = ? AND item_id = ?", caller->userId, itemId);
    }
    game::dto::CosmeticsResponse reply = Owned(access, caller->userId, false);
    if (!isStored || !transaction.Commit()) {
        ReplyText(response, 500, "Cosmetics could not be claimed.");
        return;
    }
    ReplyRecord(response, reply);
}

}  // namespace

void RegisterCosmeticsRoutes(httplib::Server& server, Context& context) {
    server.Get("/stats/cosmetics", Bind(context, &List));
    server.Post("/stats/cosmetics/unlock", Bind(context, &Unlock));
    server.Post("/stats/cosmetics/claim-items", Bind(context, &ClaimItems));
}

}  // namespace backend
