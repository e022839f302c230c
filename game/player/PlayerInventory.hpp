#pragma once

#include "engine/core/Task.hpp"
#include "engine/math/Vector.hpp"

#include "net/core/NetworkBehaviour.hpp"

#include "game/model/IBombDropper.hpp"
#include "game/model/InventoryItem.hpp"
#include "game/model/InventorySO.hpp"
#include "game/model/ItemTypes.hpp"

#include <memory>
#include <string>
#include <vector>

namespace net {
class NetworkConnection;
}

namespace game {

namespace dto {
struct InventorySlotDto;
}

class PlaceableItemSO;
class PlayerAccount;

/// A player's bag. The server holds the authoritative copy and changes it only here, in answer to
/// the owner's commands or to server events; every change the owner must see ends with the whole
/// bag going to the owner (never a difference). The owner's client keeps the copy its screens draw.
/// Loaded once from the backend and saved when the player leaves; a bag that was never loaded is
/// never saved, so a failed load cannot overwrite the stored bag.
class PlayerInventory final : public net::NetworkBehaviour, public IBombDropper {
public:
    static constexpr int LoadAttempts = 4;
    static constexpr int LoadTimeoutSeconds = 10;
    static constexpr int SaveAttempts = 3;
    static constexpr int SaveTimeoutSeconds = 10;
    static constexpr float PlaceOffsetY = -0.15625f;
    static constexpr const char* LoadFailedText = "Your items could not be loaded.\nPlease log out and in again.";

    PlayerInventory();

    void Awake() override;
    void OnStartServer() override;
    void OnStartLocalPlayer() override;
    void OnStopClient() override;

    // Owner to server
    void CmdRequestInventory();
    void CmdUseItem(int itemID, int itemIndex);
    void CmdDropInventoryItem(int itemIndex, int quantity);
    void CmdSwapItems(int itemIndex1, int itemIndex2);
    void CmdUnequipItem(EquipmentType type);

    // Server to owner, server to observers
    void TargetSyncInventory(net::NetworkConnection* target, std::vector<InventoryItem> items);
    void TargetLoadFailed(net::NetworkConnection* target);
    void RpcBombPlaced(engine::Vec2 position, float fuse);
    void RpcBombExploded(engine::Vec2 position, float radius);

    // Server
    bool DropBomb(const BombItemSO& bomb) override;
    bool SpawnPlaceable(const PlaceableItemSO& placeable);
    void ClearExceptCosmetics();
    void RemoveCosmeticItemsServer();
    void ResetInventory();
    void LoadFailed(net::NetworkConnection* connection);
    /// Sends the owner a fresh copy of the whole bag (nothing without an owner connection).
    void SyncToOwner();
    engine::Task GetInventoryRoutine(int connectionId, std::string token, std::string sessionId);
    engine::Task SaveInventoryRoutine();

    /// False only before the component has woken.
    [[nodiscard]] bool HasInventoryData() const { return inventoryData != nullptr; }
    [[nodiscard]] InventorySO& InventoryData() { return *inventoryData; }
    [[nodiscard]] const InventorySO& InventoryData() const { return *inventoryData; }
    [[nodiscard]] bool IsInventoryReady() const { return isInventoryReady; }
    [[nodiscard]] bool LastSaveSuccessful() const { return lastSaveSuccessful; }
    [[nodiscard]] bool IsLoadedFromBackend() const { return isLoadedFromBackend; }

    /// Slots of the bag (the bag asset's size).
    int bagSize = InventorySO::DefaultSize;
    /// Client: the bomb's fuse and blast are shown (the combat effects subscribe).
    engine::Event<engine::Vec2, float> onBombPlaced;
    engine::Event<engine::Vec2, float> onBombExploded;

private:
    void OnAccountInitialized();
    [[nodiscard]] PlayerAccount* Account() const;
    [[nodiscard]] bool IsCosmetic(int itemID) const;
    [[nodiscard]] std::string OwnerConnectionText() const;
    void ApplyLoadedBag(const std::vector<dto::InventorySlotDto>& slots);
    engine::Task BombRoutine(engine::Vec2 position, int damage, float radius, float fuse, int matchId);

    std::unique_ptr<InventorySO> inventoryData;
    bool isInventoryReady = false;
    bool lastSaveSuccessful = false;
    bool inventoryLoadRequested = false;
    bool isLoadedFromBackend = false;
    engine::Handle<PlayerAccount> subscribedAccount;
};

}  // namespace game
