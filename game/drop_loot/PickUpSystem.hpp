#pragma once

#include "engine/core/Event.hpp"

#include "net/core/NetworkBehaviour.hpp"

namespace engine {
class Collider;
class World;
}  // namespace engine

namespace net {
class NetworkConnection;
}

namespace game {

/// Moves the world items a player touches into his bag (server), and shows the pickup, auto-equip
/// and bag-full messages on his client.
class PickUpSystem final : public net::NetworkBehaviour {
public:
    static constexpr double BagFullRepeatSeconds = 4.0;

    /// Per World: raised on the owning client for each pickup message, and the time the last
    /// bag-full message was shown (unscaled seconds).
    struct Shared {
        engine::Event<int> LocalPickedUp;
        double lastBagFullTime = -10.0;
    };

    PickUpSystem();

    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerStay(engine::Collider& other) override;

    /// Server: one attempt at the touched item.
    void TryPickUp(engine::Collider& collision, bool entered);

    // Server to the owner
    void TargetPickedUp(net::NetworkConnection* target, int itemId, int quantity);
    void TargetAutoEquipped(net::NetworkConnection* target, int itemId, int replacedId);
    void TargetBagFull(net::NetworkConnection* target, int itemId);

    [[nodiscard]] static Shared& Of(engine::World& world);
    [[nodiscard]] static engine::Event<int>& LocalPickedUp(engine::World& world) { return Of(world).LocalPickedUp; }
};

}  // namespace game
