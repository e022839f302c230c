#pragma once

#include "engine/core/Event.hpp"
#include "engine/core/Handle.hpp"
#include "engine/math/Vector.hpp"

#include "game/monsters/Monster.hpp"
#include "game/monsters/MonsterBrain.hpp"

#include <cstdint>

namespace engine {
class BoxCollider;
}

namespace game {

class Player;

/// The server's brain of the slime: it moves only in hops, rests between them and bites once when
/// a chasing hop lands next to its target. A big slime splits into two small ones when it dies; a
/// treasure slime never bites, hops away from the nearest player and escapes after 35 s.
class SlimeAI final : public MonsterBrain, public Monster::ISetsOwnHealth {
public:
    static constexpr float TreasureLifetime = 35.0f;
    static constexpr float TreasureFleeRange = 7.0f;
    static constexpr float TreasureHealth = 150.0f;
    static constexpr float TreasureHopDistance = 1.25f;
    static constexpr std::int32_t TreasureExperience = 80;
    /// Slime gel a caught treasure slime leaves.
    static constexpr int TreasureGel = 3;
    static constexpr std::int32_t BigExperience = 40;
    static constexpr std::int32_t SmallExperience = 15;
    static constexpr float BigSize = 1.6f;
    static constexpr float BigReach = 1.35f;
    static constexpr float SplitOffset = 0.45f;
    static constexpr const char* CaughtText = "The treasure slime was caught!";
    static constexpr const char* EscapedText = "The treasure slime escaped!";

    // Settings (the template may set others).
    float bigHealth = 160.0f;
    int bigDamage = 14;
    float bigHopDistance = 0.9f;
    float bigHopPause = 0.75f;
    float smallHealth = 45.0f;
    int smallDamage = 7;
    float smallHopDistance = 0.85f;
    float smallHopPause = 0.35f;
    float aggroRange = 5.5f;
    float hopDuration = 0.32f;
    float contactRange = 0.75f;

    // Synchronised, in wire order.
    net::SyncVar<bool> small{this, false, &SlimeAI::OnSmallChanged};
    /// Network time at which the current or last hop began.
    net::SyncVar<double> hopStartTime{this, -10.0};
    net::SyncVar<bool> treasure{this, false};

    /// Raised with the new size flag whenever the size is applied.
    engine::Event<bool> SizeChanged;

    SlimeAI();

    void Awake() override;
    void OnStartServer() override;
    void OnStartClient() override;
    void Update() override;
    void FixedUpdate() override;

    [[nodiscard]] float HopDuration() const { return hopDuration; }
    /// Server, before the spawn: a small slime.
    void MakeSmall();
    /// Server, before the spawn: a treasure slime (small too).
    void MakeTreasure();
    /// Sizes the box for the current form.
    void ApplySize();
    /// The nearest valid player strictly inside `range` (0 or less: the aggro range).
    [[nodiscard]] Player* FindTarget(float range) const;
    void Escape();
    void Land();
    void HandleDiedServer();

    void RpcSplit();
    void RpcEscape();

    [[nodiscard]] Player* Target() const { return target.Get(); }
    [[nodiscard]] bool IsHopping() const { return hopTimer > 0.0f; }
    [[nodiscard]] float PauseTimer() const { return pauseTimer; }
    [[nodiscard]] engine::Vec2 HopDir() const { return hopDir; }

private:
    void OnSmallChanged(bool oldValue, bool newValue);
    [[nodiscard]] float HopDistance() const;
    void BeginHop();
    void Split();

    engine::BoxCollider* box = nullptr;
    engine::Vec2 baseBoxSize;
    engine::Vec2 baseBoxOffset;
    float treasureTimer = 0.0f;
    engine::Handle<Player> target;
    float pauseTimer = 0.0f;
    float hopTimer = 0.0f;
    engine::Vec2 hopDir;
    bool hitThisHop = false;
    bool wasChasing = false;
};

}  // namespace game
