#pragma once

#include "engine/core/Handle.hpp"
#include "engine/core/Task.hpp"
#include "engine/math/Vector.hpp"
#include "engine/physics/LayerMask.hpp"

#include "net/core/NetworkBehaviour.hpp"

#include <vector>

namespace engine {
class Collider;
}

namespace game {

class PlayerStats;
class SpeedModifier;

/// Server-authoritative movement of a player: the owner sends its move vector and facing, the
/// server runs the physics step (walking, the dodge dash, knockback, recoil, platform descent)
/// with a box-cast collision test. Also the dodge with its window of invulnerability and the
/// speed zones.
class PlayerMove final : public net::NetworkBehaviour {
public:
    static constexpr float DodgeSpeed = 8.5f;
    static constexpr float DodgeDuration = 0.17f;
    static constexpr float DodgeInvulnerable = 0.3f;
    static constexpr float DodgeCooldown = 2.5f;
    static constexpr float BatCloakDodgeCooldown = 1.75f;
    /// The server accepts a dodge this much before the owner's own cooldown ends.
    static constexpr double ServerDodgeSlack = 0.15;
    /// 1.1 × √2 as a 32-bit float: both input components set.
    static constexpr float DiagonalDivisor = 1.5556349754f;
    static constexpr float KnockbackDecay = 30.0f;
    /// An unchanged move vector goes out again after this many unscaled seconds.
    static constexpr double MoveResendSeconds = 0.25;
    static constexpr float MoveChangeSqrDistance = 0.0025f;
    static constexpr double FacingResendSeconds = 0.3;
    /// The owner keeps its own facing this long against a different value from the server.
    static constexpr double OwnFacingSeconds = 0.5;
    /// The dodge-cooldown bar: pixels across when full.
    static constexpr int DodgeBarPixels = 12;
    static constexpr int DodgeGhostCount = 3;

    PlayerMove();

    // Synchronised, in wire order.
    net::SyncVar<bool> canMove{this, false, &PlayerMove::OnCanMoveChanged};
    net::SyncVar<bool> facingRight{this, false, &PlayerMove::OnFacingChanged};

    /// A swing is in progress.
    bool isAttack = false;
    engine::Vec2 bounceVelocity;
    float bounceTimer = 0.0f;
    float bounceDamping = 50.0f;
    /// Displacement per physics step imposed from outside (the platform descent).
    engine::Vec2 externalMovement;

    void Awake() override;
    void OnStartServer() override;
    void OnStartClient() override;
    void Update() override;
    void LateUpdate() override;
    void FixedUpdate() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

    // Commands (owner to server)
    void CmdMove(engine::Vec2 input);
    void CmdSetFacing(bool right);
    void CmdDodge(engine::Vec2 direction);
    void RpcDodge(engine::Vec2 direction);

    // Server
    void SetCanMove(bool value);
    void ServerSetInput(engine::Vec2 input);
    void ServerDodge(engine::Vec2 direction);
    void Knockback(engine::Vec2 velocity);
    /// Carries a frozen player down with the start platform over the duration.
    void MoveWithPlatform(float distance, float duration);

    // Owning client
    /// Faces the character locally at once and tells the server.
    void SetFacingLocal(bool right);
    /// 1 just after a dodge, 0 when the next one is ready.
    [[nodiscard]] float DodgeCooldownLeft01() const;

    // Queries
    [[nodiscard]] bool IsInvulnerable() const;
    [[nodiscard]] float CurrentDodgeCooldown() const;
    [[nodiscard]] float CurrentSpeedMultiplier() const { return currentSpeedMultiplier; }
    [[nodiscard]] engine::Vec2 ServerInput() const { return serverInput; }
    [[nodiscard]] engine::Vec2 KnockVelocity() const { return knockVelocity; }
    /// Whether a move of the body along the direction over the distance is blocked by the mask.
    [[nodiscard]] bool IsBlocked(engine::Vec2 direction, float distance, engine::LayerMask mask) const;

private:
    void OnCanMoveChanged(bool oldValue, bool newValue);
    void OnFacingChanged(bool oldValue, bool newValue);
    void DodgeServer(engine::Vec2 direction);
    void LocalMovement();
    void DodgeInput();
    void SendMove(engine::Vec2 input);
    void Flip(bool right);
    [[nodiscard]] bool IsChatTyping() const;
    // Dodge effects (PlayerMoveDodgeFx.cpp)
    void PlayDodgeEffects();
    void UpdateDodgeBar();
    void ShowDodgeBar(bool isShown);
    engine::Task Blink();
    engine::Task Afterimages();
    void MakeGhost();
    engine::Task FadeGhost(engine::Handle<engine::Object> ghost);
    void RefreshSpeedMultiplier();
    [[nodiscard]] engine::Vec2 StepDisplacement(float step, bool isDashing);
    bool TryMove(engine::Vec2 displacement, engine::LayerMask mask);
    engine::Task PlatformDescent(float distance, float duration);
    [[nodiscard]] double Now() const;

    // Owning client
    engine::Vec2 localInput;
    engine::Vec2 lastSentInput;
    double nextMoveResend = 0.0;
    engine::Vec2 lastMoveDir{-1.0f, 0.0f};
    bool localFacing = false;
    double localFacingTime = -10.0;
    bool sentFacing = false;
    double facingResendAt = 0.0;
    double localDodgeReadyAt = 0.0;
    engine::Handle<engine::Object> visualRoot;
    engine::Handle<engine::Object> dodgeBarBg;
    engine::Handle<engine::Object> dodgeBarFill;

    // Server
    engine::Vec2 serverInput;
    float speed = 2.0f;
    float currentSpeedMultiplier = 1.0f;
    std::vector<engine::Handle<SpeedModifier>> activeModifiers;
    float dodgeTimer = 0.0f;
    engine::Vec2 dodgeVelocity;
    double invulnerableUntil = 0.0;
    double nextDodgeTime = 0.0;
    engine::Vec2 knockVelocity;
    engine::Handle<PlayerStats> playerStats;
};

}  // namespace game
