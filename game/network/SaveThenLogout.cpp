/*
 * Takes a leaving player off the server: saves the bag, then the worn equipment, then logs the
 * user out at the backend, and finally removes the player's objects or closes the connection.
 * StartLogout and OnServerDisconnect each create a leave record and start a coroutine that shares
 * it with the running list. If the connection drops while a requested logout is saving,
 * OnServerDisconnect only changes the record, and the coroutine acts on that at its end.
 * completedLogouts tells the disconnect that follows a finished logout that nothing is left to do.
 * On quit, blocking requests replace the coroutines.
 */
#include "game/network/SaveThenLogout.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"
#include "engine/web/WorldWeb.hpp"

#include "net/core/NetworkConnection.hpp"
#include "net/core/NetworkManager.hpp"
#include "net/core/NetworkServer.hpp"

#include "game/network/AuthData.hpp"
#include "game/network/BackendConfig.hpp"
#include "game/network/DebugSettings.hpp"
#include "engine/web/WorldWeb.hpp"
#include "game/player/NetworkEquipment.hpp"
#include "game/player/PlayerAccount.hpp"
#include "game/player/PlayerInventory.hpp"
#include "game/player/PlayerInventoryLinks.hpp"

#include <algorithm>
#include <any>

namespace game {
namespace {

constexpr const char* Tag = "logout";

// Null when the connection has no identity or its object is already gone; callers treat that as
// having no player.
engine::Object* PlayerObjectOf(const net::NetworkConnection& connection) {
    net::NetworkIdentity* identity = connection.identity.Get();
    return identity ? &identity->GetObject() : nullptr;
}

// Match gear does not outlive the match: only cosmetics stay in the bag, no slot stays worn.
void ClearMatchGear(engine::Object& player, PlayerInventory* inventory, NetworkEquipment* equipment) {
    // Outside a match the bag and the worn slots stay as they are, so a logout from the lobby
    // saves them in full.
    if (!LobbyStateOf(player).isInMatch) return;
    if (inventory) inventory->ClearExceptCosmetics();
    if (equipment) equipment->ClearAll();
}

// The id the server verified for the connection; the account's own copy arrives only once the
// client asked for it, and a player may leave before that.
std::int32_t UserIdOf(const net::NetworkConnection& connection, const PlayerAccount& account) {
    // The pointer form of any_cast yields null instead of throwing when the connection holds no
    // AuthData, which leads to the account's copy below.
    if (const auto* data = std::any_cast<AuthData>(&connection.authenticationData)) return data->userId;
    return account.userId.Get();
}

BackendConfig::Headers ServerKeyHeaders() {
    BackendConfig::Headers headers;
    DebugSettings::AddServerKey(headers);
    return headers;
}

}  // namespace

// ---- Entry points ----

void SaveThenLogout::StartLogout(net::NetworkConnection* connection, PlayerAccount* account) {
    // Logout asked for by the player, with the connection still open. The chain closes it after
    // the saves; without both components to save, only the backend logout and the disconnect run.
    if (!connection || !account) {
        engine::log::Error(Tag, "[Logout] Connection oder PlayerAccount fehlt.");
        return;
    }
    const std::int32_t userId = UserIdOf(*connection, *account);
    // A repeated request would otherwise start a second chain saving the same bag alongside the
    // first.
    if (IsLogoutRunning(connection->ConnectionId())) {
        engine::log::Warn(Tag, "[Logout] Logout läuft bereits – Anfrage ignoriert. UserId={0}", userId);
        return;
    }
    engine::Object* player = PlayerObjectOf(*connection);
    auto* inventory = player ? player->Get<PlayerInventory>() : nullptr;
    auto* equipment = player ? player->Get<NetworkEquipment>() : nullptr;
    // Must come before the chain starts, so that the save stores the already reduced bag and the
    // emptied slots.
    if (player) ClearMatchGear(*player, inventory, equipment);
    LeavePtr leave = MakeLeave(*connection, userId, false);
    if (inventory && equipment) {
        StartCoroutine(SaveInventoryThenDisconnect(leave, inventory, equipment));
        return;
    }
    engine::log::Error(Tag, "[Logout] Inventory oder Equipment fehlt. UserId={0}", userId);
    StartCoroutine(ForceLogoutAndDisconnect(leave));
}

// Handles three cases: a requested logout still running takes over the loss, a completed one only
// needs its player destroyed, and an unexpected loss starts the whole chain. The player object
// stays alive while a chain runs, because the save reads its components.
void SaveThenLogout::OnServerDisconnect(net::NetworkConnection& connection) {
    engine::log::Info(Tag, "[Disconnect] OnServerDisconnect aufgerufen. conn=connection({0})",
                      connection.ConnectionId());
    // A requested logout of this connection is still saving: it now ends as a lost connection.
    const auto requested = std::find_if(running.begin(), running.end(), [&](const LeavePtr& leave) {
        return leave->connectionId == connection.ConnectionId();
    });
    // Setting the flag turns the end of the running coroutine from closing the connection to
    // removing objects. The owned handles are handed over because the connection may no longer be
    // findable by then.
    if (requested != running.end()) {
        (*requested)->isConnectionLost = true;
        (*requested)->owned = connection.owned;
        return;
    }
    net::NetworkServer& server = Manager()->Server();
    engine::Object* player = PlayerObjectOf(connection);
    if (!player) {
        server.DestroyPlayerForConnection(connection);
        return;
    }
    auto* account = player->Get<PlayerAccount>();
    auto* inventory = player->Get<PlayerInventory>();
    auto* equipment = player->Get<NetworkEquipment>();
    // erase tests and consumes the mark in one step. Say user 42 has logged out: FinishLogout
    // inserted 42, erase returns 1 here and the save is skipped. After 42 logs in again, the next
    // loss returns 0 and saves normally.
    if (account && completedLogouts.erase(UserIdOf(connection, *account)) > 0) {
        engine::log::Info(Tag, "[Disconnect] UserId={0} wurde bereits ausgeloggt.", UserIdOf(connection, *account));
        server.DestroyPlayerForConnection(connection);
        return;
    }
    ClearMatchGear(*player, inventory, equipment);
    if (!account) {
        server.DestroyPlayerForConnection(connection);
        return;
    }
    const std::int32_t userId = UserIdOf(connection, *account);
    engine::log::Info(Tag, "[Disconnect] Player disconnected: UserId={0}", userId);
    // Passing true copies the owned handles now, while the connection is still at hand.
    LeavePtr leave = MakeLeave(connection, userId, true);
    if (inventory && equipment) {
        StartCoroutine(SaveInventoryThenDisconnect(leave, inventory, equipment));
        return;
    }
    if (!inventory) engine::log::Warn(Tag, "[Disconnect] PlayerInventory fehlt. UserId={0}", userId);
    if (!equipment) engine::log::Warn(Tag, "[Disconnect] NetworkEquipment fehlt. UserId={0}", userId);
    StartCoroutine(ForceLogoutAndDisconnect(leave));
}

// Blocks on each request in turn, since a coroutine could not count on further frames during
// shutdown. The waits add up: with three players, up to three times QuitLogoutTimeoutSeconds.
void SaveThenLogout::OnApplicationQuit() {
    net::NetworkManager* manager = Manager();
    if (!manager || !manager->Server().IsActive()) return;
    for (net::NetworkConnection* connection : manager->Server().Connections()) {
        engine::Object* player = PlayerObjectOf(*connection);
        const auto* account = player ? player->Get<PlayerAccount>() : nullptr;
        if (!account) continue;
        const std::int32_t userId = UserIdOf(*connection, *account);
        // Skips ids that are not positive, which name no user, and users whose logout the backend
        // has already confirmed.
        if (userId > 0 && !completedLogouts.contains(userId)) ForceLogoutBlocking(userId, QuitLogoutTimeoutSeconds);
    }
}

// Counts requested logouts only while their connection lasts; once OnServerDisconnect marks the
// record as lost, this turns false although the chain is still saving.
bool SaveThenLogout::IsLogoutRunning(int connectionId) const {
    return std::any_of(running.begin(), running.end(), [connectionId](const LeavePtr& leave) {
        return !leave->isConnectionLost && leave->connectionId == connectionId;
    });
}

// Goes by user rather than connection and includes lost ones, so it stays true until EndRun, even
// if the same user returns on a new connection.
bool SaveThenLogout::IsLeaving(std::int32_t userId) const {
    return std::any_of(running.begin(), running.end(), [userId](const LeavePtr& leave) { return leave->userId == userId; });
}

// ---- The chain ----

SaveThenLogout::LeavePtr SaveThenLogout::MakeLeave(net::NetworkConnection& connection, std::int32_t userId,
                                                   bool isConnectionLost) {
    auto leave = std::make_shared<Leave>();
    leave->connectionId = connection.ConnectionId();
    leave->userId = userId;
    leave->isConnectionLost = isConnectionLost;
    // A requested logout needs no copy yet: its connection can be looked up by id, and
    // OnServerDisconnect supplies the handles if it drops.
    if (isConnectionLost) leave->owned = connection.owned;
    running.push_back(leave);
    return leave;
}

// Takes handles rather than pointers because the components can be destroyed while the coroutine
// is suspended. Each step starts only after the one before succeeded, so a failed bag save leaves
// both the equipment and the backend session untouched.
engine::Task SaveThenLogout::SaveInventoryThenDisconnect(LeavePtr leave, engine::Handle<PlayerInventory> inventory,
                                                         engine::Handle<NetworkEquipment> equipment) {
    const std::int32_t userId = leave->userId;
    engine::log::Info(Tag, "[Disconnect] Speichere Inventory. UserId={0}", userId);
    if (PlayerInventory* bag = inventory.Get()) co_await bag->SaveInventoryRoutine();
    // The handle is tested again after the wait: a bag that vanished during its save counts as a
    // failed save.
    if (!inventory || !inventory->LastSaveSuccessful()) {
        engine::log::Error(Tag, "[Disconnect] Inventory von User {0} konnte nicht gespeichert werden.", userId);
        engine::log::Error(Tag, "[Disconnect] Equipment wird NICHT gespeichert.");
        engine::log::Error(Tag, "[Disconnect] ForceLogout wird NICHT ausgeführt.");
        EndPresenceAfterFailedSave(leave);
        co_return;
    }
    engine::log::Info(Tag, "[Disconnect] Inventory erfolgreich gespeichert. UserId={0}", userId);
    engine::log::Info(Tag, "[Disconnect] Speichere Equipment. UserId={0}", userId);
    if (NetworkEquipment* worn = equipment.Get()) co_await worn->SaveEquipmentRoutine();
    if (!equipment || !equipment->LastSaveSuccessful()) {
        engine::log::Error(Tag, "[Disconnect] Equipment von User {0} konnte nicht gespeichert werden.", userId);
        engine::log::Error(Tag, "[Disconnect] ForceLogout wird NICHT ausgeführt.");
        EndPresenceAfterFailedSave(leave);
        co_return;
    }
    engine::log::Info(Tag, "[Disconnect] Equipment erfolgreich gespeichert. UserId={0}", userId);
    // The outcome is not tested here; FinishLogout reads it from the record.
    co_await ForceLogout(leave);
    engine::log::Info(Tag, "[Logout] Daten gespeichert. UserId={0}", userId);
    engine::log::Info(Tag, "[Disconnect] User {0} wird getrennt.", userId);
    FinishLogout(leave);
}

// Reports its result through wasForceLogoutSuccessful in the shared record, which is cleared first
// so that only an answer to this request can set it.
engine::Task SaveThenLogout::ForceLogout(LeavePtr leave) {
    leave->wasForceLogoutSuccessful = false;
    engine::World& world = GetWorld();
    // No limit is given here; a finite one keeps a leaving player from hanging on a dead backend.
    engine::web::WebRequestPtr request = engine::web::WebClientOf(world).PostEmptyForm(
        BackendConfig::Of(world).ForceLogoutFor(leave->userId), ServerKeyHeaders(), ForceLogoutTimeoutSeconds);
    co_await engine::web::Await(request);
    if (request->IsSuccess()) {
        leave->wasForceLogoutSuccessful = true;
        engine::log::Info(Tag, "[ForceLogout] User {0} erfolgreich ausgeloggt.", leave->userId);
        co_return;
    }
    engine::log::Error(Tag, "[ForceLogout] HTTP Fehler für User {0}: {1}", leave->userId, request->Status());
    engine::log::Error(Tag, "{}", request->Error());
    engine::log::Error(Tag, "{}", request->Body());
}

// Used when there is nothing to save. A failed backend logout is logged but does not keep the
// player on the server.
engine::Task SaveThenLogout::ForceLogoutAndDisconnect(LeavePtr leave) {
    co_await ForceLogout(leave);
    if (!leave->wasForceLogoutSuccessful) {
        engine::log::Error(Tag, "[ForceLogout] User {0} konnte nicht ausgeloggt werden.", leave->userId);
        engine::log::Error(Tag, "[ForceLogout] Verbindung wird trotzdem beendet.");
    }
    RemoveOwnedObjects(leave);
    if (!leave->isConnectionLost) CloseConnection(leave);
    // The run stays listed until here, so a disconnect reported during CloseConnection finds it
    // and starts no further chain.
    EndRun(leave);
}

// The run must leave the list before CloseConnection. Otherwise the resulting OnServerDisconnect
// would take it for a logout still saving and return without destroying the player.
void SaveThenLogout::FinishLogout(const LeavePtr& leave) {
    EndRun(leave);
    if (leave->isConnectionLost) {
        RemoveOwnedObjects(leave);
        return;
    }
    // Inserted before closing, so the disconnect finds the mark. If the backend logout failed, no
    // mark is set, and that disconnect runs the chain once more as a lost connection.
    if (leave->wasForceLogoutSuccessful) completedLogouts.insert(leave->userId);
    CloseConnection(leave);
}

// The backend is not told that the user left, so it keeps what it stored.
void SaveThenLogout::EndPresenceAfterFailedSave(const LeavePtr& leave) {
    // Objects go before the connection: with the player gone, the disconnect that follows has
    // nothing to save and does not repeat the failed attempt.
    EndRun(leave);
    RemoveOwnedObjects(leave);
    if (!leave->isConnectionLost) CloseConnection(leave);
}

void SaveThenLogout::RemoveOwnedObjects(const LeavePtr& leave) {
    net::NetworkManager* manager = Manager();
    if (!manager) return;
    // While the server still knows the connection, destruction goes through it; the copied handles
    // serve only after it is gone. Handles whose object has already been destroyed yield null and
    // are passed over.
    if (net::NetworkConnection* connection = manager->Server().FindConnection(leave->connectionId)) {
        manager->Server().DestroyPlayerForConnection(*connection);
        return;
    }
    for (const auto& handle : leave->owned) {
        if (net::NetworkIdentity* identity = handle.Get()) GetWorld().Destroy(identity->GetObject());
    }
    leave->owned.clear();
}

void SaveThenLogout::CloseConnection(const LeavePtr& leave) {
    net::NetworkManager* manager = Manager();
    net::NetworkConnection* connection = manager ? manager->Server().FindConnection(leave->connectionId) : nullptr;
    if (!connection) return;
    // The host's client runs in the server's own process, so its logout stops the whole host
    // instead of one connection.
    if (connection->IsHostClient()) {
        engine::log::Info(Tag, "[Logout] Host-Logout -> StopHost().");
        manager->StopHost();
        return;
    }
    if (connection->isReady) connection->Disconnect();
}

// Compares pointers, so just this run goes, and a second call changes nothing. Callers pass the
// coroutine's own LeavePtr, which keeps the record alive after it has left the list.
void SaveThenLogout::EndRun(const LeavePtr& leave) { std::erase(running, leave); }

// Returns only once the request has succeeded, failed or run out of time. A failure is just
// logged, so the quit loop goes on to the next user.
void SaveThenLogout::ForceLogoutBlocking(std::int32_t userId, int timeoutSeconds) {
    engine::World& world = GetWorld();
    engine::web::WebRequestPtr request =
        engine::web::WebClientOf(world).SendBlocking({.method = engine::web::WebMethod::PostEmptyForm,
                                         .url = BackendConfig::Of(world).ForceLogoutFor(userId),
                                         .headers = ServerKeyHeaders(),
                                         .body = {},
                                         .timeoutSeconds = timeoutSeconds});
    if (request->IsSuccess()) {
        engine::log::Info(Tag, "[Shutdown] User {0} beim Backend ausgeloggt.", userId);
    } else {
        engine::log::Warn(Tag, "[Shutdown] ForceLogout für User {0} fehlgeschlagen: {1}", userId, request->Error());
    }
}

// Looks on the object this component sits on; null when no manager is there.
net::NetworkManager* SaveThenLogout::Manager() const { return GetObject().Get<net::NetworkManager>(); }

}  // namespace game
