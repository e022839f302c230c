#pragma once

#include "engine/math/Vector.hpp"

#include "net/core/NetworkBehaviour.hpp"

#include "game/model/IItemDropper.hpp"

#include <string>

namespace engine {
class World;
}

namespace game {

/// Drops items into the world for whatever carries it (players, chests); server only.
class NetworkItemDropper final : public net::NetworkBehaviour, public IItemDropper {
public:
    static constexpr float LobbyDropLifetime = 45.0f;
    static constexpr engine::Vec2 DefaultOffset{0.0f, -2.0f};

    /// The server's running drop counter: later drops sort over earlier ones.
    struct Counter {
        int serverDropCounter = 0;
    };

    /// The world-item template.
    std::string itemPrefab;
    [[nodiscard]] const std::string& ItemPrefab() const { return itemPrefab; }

    /// Offset (0, -2), scattering; a player's drop outside a match vanishes after 45 s and one
    /// in a match enters the match's loot.
    void SpawnDroppedItem(int itemID, int quantity) override;
    /// The drop itself; returns the spawned item (none without a template or a server).
    engine::Object* SpawnDroppedItem(int itemID, int quantity, engine::Vec2 offset, bool scatter);

    [[nodiscard]] static int& ServerDropCounter(engine::World& world);
};

}  // namespace game
