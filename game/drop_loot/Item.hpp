#pragma once

#include "engine/core/Handle.hpp"
#include "engine/core/Task.hpp"
#include "engine/math/Vector.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/RigidBody.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include "net/core/NetworkBehaviour.hpp"

#include "game/model/ItemSO.hpp"
#include "game/player/PlayerInventory.hpp"

#include <cstdint>
#include <vector>

namespace engine {}  // namespace engine

namespace game {

/// An item lying in the world. The server owns its state (quantity, pickup delay, lifetime) and
/// destroys it; clients draw it, blink it before it despawns, play its drop animations and pull it
/// toward the local player while the bag has room (a picture only: the server never moves it).
class Item final : public net::NetworkBehaviour {
public:
    static constexpr float BlinkWindowSeconds = 5.0f;
    static constexpr float FastBlinkSeconds = 2.0f;
    static constexpr float MaxDropSide = 1.05f;

    Item();

    // Synchronised, in wire order.
    net::SyncVar<bool> processingPickup{this, false};
    net::SyncVar<double> spawnTime{this, 0.0};
    net::SyncVar<bool> wasDropped{this, false};
    net::SyncVar<std::int32_t> quantity{this, 1};
    net::SyncVar<bool> colliderEnabled{this, false, &Item::OnColliderEnabledChanged};
    net::SyncVar<bool> isPickedUp{this, false};
    net::SyncVar<std::int32_t> itemID{this, 0, &Item::OnItemIdChanged};
    net::SyncVar<double> despawnAt{this, 0.0};

    float pickupDelay = 1.0f;
    /// Length of the pickup shrink.
    float duration = 0.3f;
    float dropForce = 2.0f;
    /// The definition; normally set from itemID.
    ItemPtr InventoryItem;

    void Awake() override;
    void OnStartServer() override;
    void OnStartClient() override;
    void Update() override;
    void LateUpdate() override;

    [[nodiscard]] bool CanBePickedUp() const;
    [[nodiscard]] int Quantity() const { return quantity.Get(); }
    [[nodiscard]] bool IsPulled() const { return pulled; }
    [[nodiscard]] double NetworkTimeNow() const;

    // Server
    void SetItemOnServer(int newItemID, int qty, int order);
    void SetWasDropped(bool dropped);
    void SetQuantity(int qty);
    void SetLifetime(float seconds);
    /// Enables or disables this instance's own collider.
    void SetColliderActive(bool active);

    // Server to every client
    void RpcPlayDropAnimation(engine::Vec2 dir);
    void RpcPlayDropFrom(engine::Vec2 origin);

    /// Disables the collider, shrinks and destroys the object locally.
    void DestroyItem();

private:
    void OnColliderEnabledChanged(bool oldValue, bool newValue);
    void OnItemIdChanged(std::int32_t oldValue, std::int32_t newValue);
    void ApplyItemFromID(int id);
    void FitDropSize();
    void ServerTick();
    void MagnetTick();
    void MoveTowards(engine::Vec2 target, float speed);
    [[nodiscard]] bool LocalHasRoom();
    void Blink();
    void Sort();
    engine::Task Hop(engine::Vec2 dir);
    engine::Task DropFrom(engine::Vec2 origin);
    engine::Task Shrink();

    engine::Handle<engine::SpriteRenderer> sr;
    engine::Handle<engine::Collider> col;
    engine::Handle<engine::RigidBody> body;
    engine::Handle<engine::Object> targetPlayer;
    engine::Handle<PlayerInventory> targetInventory;
    bool isTargetInventoryLookedUp = false;
    float magnetRange = 1.5f;
    float magnetSpeed = 3.0f;
    bool pulled = false;
    engine::Vec2 pulledFrom;
    int myOrderOffset = 0;
    std::vector<engine::Handle<engine::SpriteRenderer>> blinkRenderers;
    bool areBlinkRenderersCollected = false;
    engine::Vec3 dropBaseScale{1.0f, 1.0f, 1.0f};
    bool isDropBaseScaleKnown = false;
};

}  // namespace game
