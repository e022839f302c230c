#pragma once

#include "engine/core/Component.hpp"

#include <cstdint>
#include <limits>
#include <vector>

namespace net {

class NetworkBehaviour;
class NetworkConnection;
class NetworkTransform;

/// Makes an object networked: its net id (0 until spawned, never reused within a server run), its
/// template's asset id or its scene id, its owner, and which sides it lives on.
class NetworkIdentity final : public engine::Component {
public:
    void OnDestroy() override;

    [[nodiscard]] std::uint32_t NetId() const { return netId; }
    [[nodiscard]] std::uint32_t AssetId() const { return assetId; }
    [[nodiscard]] std::uint64_t SceneId() const { return sceneId; }
    /// Scene objects get a stable id from the scene builder; clients match them by it.
    void SetSceneId(std::uint64_t id) { sceneId = id; }
    void SetAssetId(std::uint32_t id) { assetId = id; }

    [[nodiscard]] bool IsServer() const { return isServer; }
    [[nodiscard]] bool IsClient() const { return isClient; }
    [[nodiscard]] bool IsLocalPlayer() const { return isLocalPlayer; }
    [[nodiscard]] bool IsOwned() const { return isOwned; }
    /// Server side: the owner's connection, or null for objects the server owns.
    [[nodiscard]] NetworkConnection* ConnectionToClient() const;
    [[nodiscard]] int OwnerConnectionId() const { return ownerConnectionId; }

    /// The object's networked components in a fixed order (their index travels on the wire).
    [[nodiscard]] const std::vector<NetworkBehaviour*>& Behaviours();
    [[nodiscard]] NetworkBehaviour* BehaviourAt(std::size_t index);
    /// The object's own NetworkTransform, or null; looked up again only once the object's
    /// components (or those below it) changed or it was destroyed.
    [[nodiscard]] NetworkTransform* SyncedTransform();

    // The layer's side.
    void CollectBehaviours();
    std::uint32_t netId = 0;
    bool isServer = false;
    bool isClient = false;
    bool isLocalPlayer = false;
    bool isOwned = false;
    bool hasStartedOnServer = false;
    bool hasStartedOnClient = false;
    int ownerConnectionId = -1;
    bool hasOwner = false;

private:
    std::uint32_t assetId = 0;
    std::uint64_t sceneId = 0;
    std::vector<NetworkBehaviour*> behaviours;
    bool hasBehaviours = false;
    NetworkTransform* syncedTransform = nullptr;
    std::uint64_t syncedTransformVersion = std::numeric_limits<std::uint64_t>::max();
};

}  // namespace net
