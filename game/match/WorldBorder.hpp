#pragma once

#include "engine/math/Vector.hpp"

#include "net/core/NetworkBehaviour.hpp"
#include "net/core/SyncVar.hpp"

#include <array>
#include <cstdint>

namespace engine {
class CircleCollider;
}

namespace game {

struct Match;

/// The shrinking zone of one arena: a circle around the object's position that holds its radius
/// after the go, then shrinks in three phases. The server shrinks it and hurts the players
/// outside once a second; clients work out the same timeline from the go and the radius.
class WorldBorder final : public net::NetworkBehaviour {
public:
    struct Phase {
        float wait;
        float shrink;
        float toRadius;
        int damage;
    };
    static constexpr std::array<Phase, 3> Phases{{{30.0f, 30.0f, 17.0f, 4}, {20.0f, 30.0f, 10.0f, 8}, {15.0f, 25.0f, 5.0f, 15}}};
    static constexpr int ClosedDamage = 25;
    static constexpr float startRadius = 25.0f;
    static constexpr float endRadius = 5.0f;
    /// The collider's own radius; the object's scale makes it the zone's.
    static constexpr float ColliderRadius = 0.5f;
    /// Radius changes up to this size are not sent.
    static constexpr float RadiusTolerance = 0.001f;

    /// The timeline at one instant.
    struct Timeline {
        int phase = 0;
        bool shrinking = false;
        float radius = startRadius;
        float secondsRemaining = Phases[0].wait;
    };
    /// The timeline `networkTime` after a go at `goTime` (a go below 0: not started).
    [[nodiscard]] static Timeline Evaluate(double goTime, double networkTime);

    // Synchronised, in wire order.
    net::SyncVar<float> currentRadius{this, startRadius, &WorldBorder::OnRadiusChanged};
    net::SyncVar<double> goNetTime{this, -1.0};
    net::SyncVar<std::int32_t> matchId{this, -1};

    void Awake() override;
    void OnStartServer() override;
    void Update() override;

    void Setup(Match& newMatch);
    void StartMatch();
    void StopMatch();

    [[nodiscard]] bool IsOutside(engine::Vec2 worldPos) const;
    [[nodiscard]] int MatchId() const { return matchId.Get(); }
    [[nodiscard]] bool HasStarted() const { return goNetTime.Get() >= 0.0; }
    [[nodiscard]] Timeline Evaluate() const { return Evaluate(goNetTime.Get(), NetworkNow()); }
    [[nodiscard]] int PhaseIndex() const { return Evaluate().phase; }
    [[nodiscard]] static constexpr int PhaseCount() { return static_cast<int>(Phases.size()); }
    [[nodiscard]] bool IsShrinking() const { return Evaluate().shrinking; }
    [[nodiscard]] bool IsClosed() const { return PhaseIndex() >= PhaseCount(); }
    [[nodiscard]] float SecondsRemaining() const { return Evaluate().secondsRemaining; }
    [[nodiscard]] float NextRadius() const;
    [[nodiscard]] int CurrentDamage() const;
    [[nodiscard]] static float ShrinkDuration();
    [[nodiscard]] bool IsRunning() const { return matchRunning; }

    /// Scales the object to twice the radius and keeps the collider at radius 0.5.
    void ApplyRadius(float radius);

private:
    [[nodiscard]] double NetworkNow() const;
    void OnRadiusChanged(float oldValue, float newValue);
    void DamagePlayersOutside();

    Match* match = nullptr;
    bool matchRunning = false;
    float damageTimer = 0.0f;
    engine::CircleCollider* circleCollider = nullptr;
};

}  // namespace game
