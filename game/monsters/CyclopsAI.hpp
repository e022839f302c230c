#pragma once

#include "engine/core/Handle.hpp"
#include "engine/math/Vector.hpp"

#include "game/monsters/Monster.hpp"
#include "game/monsters/MonsterBrain.hpp"

#include <cstdint>

namespace engine {
class BoxCollider;
class Collider;
}  // namespace engine

namespace game {

class Player;

/// The server's brain of the cyclops: it walks up to the nearest player, winds up and stomps,
/// hurting and hurling away every player inside an ellipse around it. The guardian hunts the
/// player who woke it and, while angry, walks faster and leaps onto its target from afar.
class CyclopsAI final : public MonsterBrain, public Monster::ISetsOwnHealth {
public:
    static constexpr float LeapWindup = 0.75f;
    static constexpr float LeapAir = 0.5f;
    static constexpr float LeapCooldown = 5.0f;
    /// A fresh cyclops neither stomps in its first second nor leaps in its first 2.5 s.
    static constexpr float FirstStompDelay = 1.0f;
    static constexpr float FirstLeapDelay = 2.5f;
    static constexpr float LeapMinDist = 2.5f;
    static constexpr float LeapMaxDist = 9.0f;
    static constexpr float GuardianSpeed = 1.85f;
    static constexpr float GuardianAnger = 45.0f;
    static constexpr float GuardianHealth = 0.8f;
    static constexpr float StompHeightRatio = 0.75f;
    static constexpr float StompPush = 7.0f;
    static constexpr float ColliderGrowth = 1.6f;
    static constexpr std::int32_t Experience = 90;
    static constexpr std::int32_t GuardianExperience = 180;
    static constexpr std::int32_t EliteExperience = 360;
    static constexpr const char* FallenText = "The guardian has fallen! Grab the treasure!";

    // Settings (the template may set others).
    float maxHealth = 300.0f;
    int stompDamage = 26;
    float stompRadius = 1.9f;
    float windup = 0.95f;
    float stompCooldown = 2.6f;
    float triggerRange = 1.7f;
    float aggroRange = 6.5f;
    float moveSpeed = 0.85f;

    // Synchronised, in wire order.
    /// Network time at which the last standing wind-up began.
    net::SyncVar<double> windupStart{this, -10.0};
    net::SyncVar<bool> isGuardian{this, false};
    /// Network time at which the last leap began.
    net::SyncVar<double> leapStart{this, -10.0};

    CyclopsAI();

    void Awake() override;
    void Start() override;
    void OnStartServer() override;
    void Update() override;
    void FixedUpdate() override;

    /// Server, before the spawn: the guardian, angry at `prey` for 46.3 s.
    void MakeGuardian(Player* prey);
    [[nodiscard]] bool Angry() const;
    [[nodiscard]] float Windup() const { return windup; }
    [[nodiscard]] Player* FindTarget() const;
    [[nodiscard]] bool QuarryValid() const;
    /// Where a leap at a target standing at `p` comes down: the first free spot of four, from `p`
    /// back towards the cyclops in half units, else `p`.
    [[nodiscard]] engine::Vec2 LandingSpot(engine::Vec2 p) const;
    void Stomp();

    void RpcWarn(engine::Vec2 center, float radius, float duration);
    void RpcStomp(engine::Vec2 center, float radius);

    [[nodiscard]] Player* Target() const { return target.Get(); }
    [[nodiscard]] bool IsWinding() const { return winding; }
    [[nodiscard]] bool IsLeaping() const { return leaping; }
    [[nodiscard]] engine::Vec2 StompCenter() const { return stompCenter; }
    /// Whether a point lies inside the stomp ellipse around `center` (its edge included).
    [[nodiscard]] bool IsInsideStomp(engine::Vec2 center, engine::Vec2 point) const;

private:
    [[nodiscard]] double ServerClock() const;
    void BeginWindup(engine::Vec2 at);
    void BeginLeap(engine::Vec2 at, engine::Vec2 preyAt);
    void StompPlayer(Player& player, int damage);

    engine::Handle<Player> quarry;
    double angryUntil = 0.0;
    float leapCooldown = FirstLeapDelay;
    bool leaping = false;
    engine::Vec2 leapFrom;
    engine::Handle<Player> target;
    float cooldown = FirstStompDelay;
    bool winding = false;
    float windTimer = 0.0f;
    engine::Vec2 stompCenter;
    engine::Collider* collider = nullptr;
    engine::BoxCollider* box = nullptr;
};

}  // namespace game
