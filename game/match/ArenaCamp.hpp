#pragma once

#include "engine/math/Vector.hpp"

#include "net/core/NetworkBehaviour.hpp"

#include <cstdint>
#include <vector>

namespace engine {
class World;
}

namespace game {

/// A camp of an arena: a shelter whose burning fire keeps monsters off the players around it,
/// or a shrine. Only the server writes its synchronised values.
class ArenaCamp final : public net::NetworkBehaviour {
public:
    enum class Kind : std::uint8_t { Shelter = 0, Shrine = 1 };

    static constexpr float ShelterRadius = 2.4f;
    /// Where a shelter's fire sits relative to the camp object.
    static constexpr engine::Vec2 FireOffset{0.55f, -0.35f};

    // Synchronised, in wire order.
    net::SyncVar<std::int32_t> matchId{this, -1};
    net::SyncVar<Kind> kind{this, Kind::Shelter};
    /// Shelter: the fire burns; shrine: not used yet.
    net::SyncVar<bool> active{this, true};

    void Awake() override;
    void OnDestroy() override;
    void Update() override;

    [[nodiscard]] bool IsShelter() const { return kind.Get() == Kind::Shelter; }
    /// The fire of a shelter, the stone of a shrine.
    [[nodiscard]] engine::Vec2 Center() const;

    /// Every live camp of the World, in creation order.
    [[nodiscard]] static std::vector<ArenaCamp*> All(const engine::World& world);
    /// Within reach of a burning shelter of that match; never for a match id below 0.
    [[nodiscard]] static bool IsSheltered(const engine::World& world, engine::Vec2 pos, int matchId);
};

}  // namespace game
