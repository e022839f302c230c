#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Task.hpp"

#include "net/core/NetworkIdentity.hpp"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace net {
class NetworkConnection;
class NetworkManager;
}  // namespace net

namespace game {

class NetworkEquipment;
class PlayerAccount;
class PlayerInventory;

/// The server's leaving of a player: save the bag, then the equipment, then log the user out of
/// the backend (the forced logout), and only then let the player object and the connection go. A
/// failed save skips the forced logout, so the backend keeps its stored state. At quit every
/// remaining user is logged out of the backend, without saving. Sits next to the network manager.
class SaveThenLogout final : public engine::Component {
public:
    static constexpr int ForceLogoutTimeoutSeconds = 10;
    static constexpr int QuitLogoutTimeoutSeconds = 3;

    /// A requested logout (the lobby record's logout command) of the sender's connection. A
    /// second request while one runs is ignored.
    void StartLogout(net::NetworkConnection* connection, PlayerAccount* account);
    /// The manager's disconnect callback.
    void OnServerDisconnect(net::NetworkConnection& connection);
    /// The manager's quit callback: forced logouts only, each waited for at most 3 s.
    void OnApplicationQuit();

    [[nodiscard]] bool IsLogoutCompleted(std::int32_t userId) const { return completedLogouts.contains(userId); }
    [[nodiscard]] bool IsLogoutRunning(int connectionId) const;
    /// Whether a chain of that user (requested or after a lost connection) has not ended yet.
    [[nodiscard]] bool IsLeaving(std::int32_t userId) const;

private:
    /// One leaving player. The connection of a lost connection is gone already: what it owned
    /// is kept here so that its objects can still be removed at the end.
    struct Leave {
        int connectionId = 0;
        std::int32_t userId = 0;
        bool isConnectionLost = false;
        bool wasForceLogoutSuccessful = false;
        std::vector<engine::Handle<net::NetworkIdentity>> owned;
    };
    using LeavePtr = std::shared_ptr<Leave>;

    [[nodiscard]] net::NetworkManager* Manager() const;
    [[nodiscard]] LeavePtr MakeLeave(net::NetworkConnection& connection, std::int32_t userId, bool isConnectionLost);
    engine::Task SaveInventoryThenDisconnect(LeavePtr leave, engine::Handle<PlayerInventory> inventory,
                                             engine::Handle<NetworkEquipment> equipment);
    engine::Task ForceLogout(LeavePtr leave);
    engine::Task ForceLogoutAndDisconnect(LeavePtr leave);
    void FinishLogout(const LeavePtr& leave);
    void EndPresenceAfterFailedSave(const LeavePtr& leave);
    /// The layer's disconnect handling: the connection's objects are removed (not the connection).
    void RemoveOwnedObjects(const LeavePtr& leave);
    void CloseConnection(const LeavePtr& leave);
    void ForceLogoutBlocking(std::int32_t userId, int timeoutSeconds);
    void EndRun(const LeavePtr& leave);

    std::set<std::int32_t> completedLogouts;
    /// Chains still running, requested ones and those of lost connections.
    std::vector<LeavePtr> running;
};

}  // namespace game
