#pragma once

#include "engine/core/Handle.hpp"
#include "engine/math/Vector.hpp"

#include "net/core/NetworkBehaviour.hpp"

namespace engine {
class Animator;
}

namespace game {

/// A server-side roamer: it walks to a waypoint, pauses for a random while, draws the next
/// waypoint at a random offset from the last one and walks on, showing its walk through its
/// animation controller. It hunts no one and takes no notice of obstacles.
class MonsterRandomArea final : public net::NetworkBehaviour {
public:
    static constexpr int MaxDraws = 10;

    // Settings (the template may set others).
    /// The corners of the offset range of the next waypoint.
    engine::Vec2 areaMin;
    engine::Vec2 areaMax;
    float speed = 1.5f;
    float arriveThreshold = 0.1f;
    /// Shortest and longest pause, seconds.
    engine::Vec2 pauseTimeRange{1.0f, 3.0f};
    /// Required: without it the object never moves.
    engine::Handle<engine::Animator> animator;

    void OnEnable() override;
    void Update() override;
    void FixedUpdate() override;

    void ChooseNewTarget();

    [[nodiscard]] engine::Vec2 CurrentTarget() const { return currentTarget; }
    [[nodiscard]] bool IsPaused() const { return isPaused; }
    [[nodiscard]] float PauseTimer() const { return pauseTimer; }

private:
    [[nodiscard]] engine::Vec2 Position() const;
    void ShowWalk(bool isMoving, engine::Vec2 direction);

    engine::Vec2 currentTarget;
    float pauseTimer = 0.0f;
    bool isPaused = false;
};

}  // namespace game
