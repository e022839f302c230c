#pragma once

#include "engine/core/Component.hpp"
#include "engine/math/Vector.hpp"

namespace engine {
class Object;
class World;
}  // namespace engine

namespace game {

/// Chooses where a player appears in the lobby: near a base spot, on the pixel grid, off walls
/// and furniture, and away from other players where it can.
class LobbySpawn final : public engine::Component {
public:
    static constexpr int CandidateCount = 16;
    static constexpr float ClearanceRadius = 0.35f;
    static constexpr float PixelsPerUnit = 32.0f;
    static constexpr engine::Vec2 DefaultSpread{1.5f, 0.75f};
    static constexpr float DefaultGoodDistance = 1.1f;

    /// Half width and half height of the area around the base spot where candidates are drawn.
    engine::Vec2 spread = DefaultSpread;
    /// A candidate at least this far from the nearest other player is taken at once.
    float goodDistance = DefaultGoodDistance;

    void Awake() override;

    /// The last lobby spawn that woke in the World, or none.
    [[nodiscard]] static LobbySpawn* Instance(engine::World& world);
    /// The spot for `self` (may be none) around `basePos`; z is the base's z.
    [[nodiscard]] static engine::Vec3 PickSpot(engine::World& world, engine::Vec3 basePos, const engine::Object* self);
    /// To the nearest 1/32 unit, halves to even.
    [[nodiscard]] static float Snap(float value);
};

}  // namespace game
