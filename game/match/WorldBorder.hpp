#pragma once

#include "engine/math/Vector.hpp"

#include "net/core/NetworkBehaviour.hpp"
#include "net/core/SyncVar.hpp"

#include <cstdint>

namespace game {

/// The zone of one arena: a circle around this object whose radius every side knows. The object
/// is scaled to the circle and its circle collider kept at radius 0.5, so both cover the zone.
class WorldBorder final : public net::NetworkBehaviour {
public:
    static constexpr float startRadius = 25.0f;
    static constexpr float endRadius = 5.0f;
    /// The collider's own radius; the object's scale makes it the zone's.
    static constexpr float ColliderRadius = 0.5f;

    // Synchronised, in this order.
    net::SyncVar<float> currentRadius{this, startRadius, &WorldBorder::OnRadiusChanged};
    net::SyncVar<double> goNetTime{this, -1.0};
    net::SyncVar<std::int32_t> matchId{this, -1};

    void OnStartServer() override;

    /// True when the point lies farther from the zone's centre than its current radius.
    [[nodiscard]] bool IsOutside(engine::Vec2 worldPos) const;
    [[nodiscard]] int MatchId() const { return matchId.Get(); }
    [[nodiscard]] bool HasStarted() const { return goNetTime.Get() >= 0.0; }

    /// Scales the object to twice the radius and keeps the collider at radius 0.5.
    void ApplyRadius(float radius);

private:
    void OnRadiusChanged(float oldRadius, float newRadius);
};

}  // namespace game
