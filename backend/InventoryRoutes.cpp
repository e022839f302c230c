/*
 * Reads and replaces a player's bag and worn equipment as whole lists in the database. The read
 * handlers authenticate the caller, lock the database and turn that user's rows into a reply
 * record. The save handlers ask for the server key first, then authenticate, check the body and
 * swap all of the user's rows within one transaction. The user id always comes from the
 * authenticated caller, not from the body. The handlers keep no state of their own between
 * requests; what they share is reached through the Context.
 */
#include "engine/log/Log.hpp"

#include "game/dto/EquipmentResponse.hpp"
#include "game/dto/InventoryResponse.hpp"
#include "game/dto/SaveEquipmentRequest.hpp"
#include "game/dto/SaveInventoryRequest.hpp"

#include "backend/Http.hpp"
#include "backend/Routes.hpp"
#include "backend/Sessions.hpp"

#include <httplib.h>

#include <algorithm>

namespace backend {
namespace {

// Bounds both the slot index, which runs from 0 to 255, and the length of a submitted list, for
// equipment as well as for the bag.
constexpr int MaxSlots = 256;
constexpr int EquipmentTypes = 5;  // Weapon, Shield, Armor, Boots, Helmet

void Inventory(Context& context, const httplib::Request& request, httplib::Response& response) {
    // On failure the handler returns without writing anything, so the answer is left to the
    // helper, which was handed the response for that.
    auto caller = Authenticate(context, request, response);
    if (!caller) return;
    Database::Access access = context.database->Lock();
    game::dto::InventoryResponse reply;
    // The list has to exist before rows are appended through it. It also lets a bag without rows
    // be answered with an empty list instead of an unset one.
    reply.items.emplace();
    Statement rows = access.Bound(
        "SELECT slot_index, item_id, amount FROM inventory WHERE user_id = ? ORDER BY slot_index", caller->userId);
    while (rows.Step()) {
        // The order of the columns in the SELECT decides what 0, 1 and 2 mean here, so both must
        // change together.
        reply.items->push_back({.slotIndex = static_cast<std::int32_t>(rows.Int(0)),
                                .itemId = static_cast<std::int32_t>(rows.Int(1)),
                                .amount = static_cast<std::int32_t>(rows.Int(2))});
    }
    ReplyRecord(response, reply);
}

// Replaces the whole bag with the submitted list: slots that the list leaves out end up empty.
void SaveInventory(Context& context, const httplib::Request& request, httplib::Response& response) {
    if (!RequireServerKey(context, request, response)) return;
    auto caller = Authenticate(context, request, response);
    if (!caller) return;
    // A body without the list would wipe the bag: it is refused rather than read as empty.
    if (!RequireKey(request, response, "items")) return;
    auto body = ReadBody<game::dto::SaveInventoryRequest>(request, response);
    if (!body) return;
    // One bad entry refuses the whole list before the database is touched. Slot 255 with amount 1
    // passes, while slot 256 or amount 0 does not. An explicitly empty list passes too, since
    // all_of holds for no elements, and clears the bag.
    bool isValid =
        body->items.size() <= MaxSlots && std::all_of(body->items.begin(), body->items.end(), [](const auto& slot) {
            return slot.slotIndex >= 0 && slot.slotIndex < MaxSlots && slot.itemId > 0 && slot.amount > 0;
        });
    if (!isValid) {
        ReplyText(response, 400, "Invalid bag slot.");
        return;
    }
    Database::Access access = context.database->Lock();
    Transaction transaction(access);
    // Inserting alone would leave old slots behind: with slots 0, 1 and 2 stored and a list naming
    // 0 and 1, the row of slot 2 would survive.
    bool isStored = access.Run("DELETE FROM inventory WHERE user_id = ?", caller->userId);
    for (const auto& slot : body->items) {
        // After the first failed statement the short circuit skips the remaining inserts, and
        // isStored stays false.
        isStored = isStored && access.Run(
                                   "INSERT OR REPLACE INTO inventory (user_id, slot_index, "
                                   "item_id, amount) VALUES (?, ?, ?, ?)",
                                   caller->userId, slot.slotIndex, slot.itemId, slot.amount);
    }
    // Commit is reached only when the delete and every insert worked, so a half-written bag is
    // never committed.
    if (!isStored || !transaction.Commit()) {
        ReplyText(response, 500, "Bag could not be saved.");
        return;
    }
    ReplyJson(response, {{"ok", true}});
}

void Equipment(Context& context, const httplib::Request& request, httplib::Response& response) {
    auto caller = Authenticate(context, request, response);
    if (!caller) return;
    Database::Access access = context.database->Lock();
    game::dto::EquipmentResponse reply;
    reply.items.emplace();
    Statement rows = access.Bound(
        "SELECT equipment_type, item_id FROM equipment WHERE user_id = ? ORDER BY equipment_type", caller->userId);
    while (rows.Step()) {
        reply.items->push_back({.equipmentType = static_cast<std::int32_t>(rows.Int(0)),
                                .itemId = static_cast<std::int32_t>(rows.Int(1))});
    }
    ReplyRecord(response, reply);
}

// Follows the same steps as SaveInventory, with the equipment type in place of the slot index and
// no amount.
void SaveEquipment(Context& context, const httplib::Request& request, httplib::Response& response) {
    if (!RequireServerKey(context, request, response)) return;
    auto caller = Authenticate(context, request, response);
    if (!caller) return;
    if (!RequireKey(request, response, "items")) return;
    auto body = ReadBody<game::dto::SaveEquipmentRequest>(request, response);
    if (!body) return;
    // Types 0 to 4 are accepted and 5 is refused; a new kind of equipment needs EquipmentTypes
    // raised first. An empty list is valid and takes everything off.
    bool isValid =
        body->items.size() <= MaxSlots && std::all_of(body->items.begin(), body->items.end(), [](const auto& slot) {
            return slot.equipmentType >= 0 && slot.equipmentType < EquipmentTypes && slot.itemId > 0;
        });
    if (!isValid) {
        ReplyText(response, 400, "Invalid equipment slot.");
        return;
    }
    Database::Access access = context.database->Lock();
    Transaction transaction(access);
    bool isStored = access.Run("DELETE FROM equipment WHERE user_id = ?", caller->userId);
    for (const auto& slot : body->items) {
        isStored = isStored && access.Run(
                                   "INSERT OR REPLACE INTO equipment (user_id, "
                                   "equipment_type, item_id) VALUES (?, ?, ?)",
                                   caller->userId, slot.equipmentType, slot.itemId);
    }
    if (!isStored || !transaction.Commit()) {
        ReplyText(response, 500, "Equipment could not be saved.");
        return;
    }
    ReplyJson(response, {{"ok", true}});
}

}  // namespace

void RegisterInventoryRoutes(httplib::Server& server, Context& context) {
    server.Get("/inv", Bind(context, &Inventory));
    server.Post("/inv/save", Bind(context, &SaveInventory));
    server.Get("/equipment", Bind(context, &Equipment));
    server.Post("/equipment/save", Bind(context, &SaveEquipment));
}

}  // namespace backend
