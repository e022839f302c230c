#pragma once

#include "engine/core/Handle.hpp"
#include "engine/core/Task.hpp"
#include "engine/math/Vector.hpp"
#include "engine/physics/LayerMask.hpp"

#include "net/core/NetworkBehaviour.hpp"

#include <memory>
#include <vector>

namespace engine {
class Animator;
class Collider;
}

namespace game {

class AgentVisualEquipment;
class CameraShake;
class EquippableItemSO;
class ItemSO;
class PlayerStats;
class QuickWeaponController;
class SpeedModifier;
class WeaponHitbox;
class WeaponItemSO;

/// Server-authoritative movement of a player: the owner sends its move vector and facing, the
/// server runs the physics step (walking, the dodge dash, knockback, recoil, platform descent)
/// with a box-cast collision test. Also the dodge with its window of invulnerability and the
/// speed zones. The attack half (PlayerMoveAttack.cpp): the owner's predicted melee swing and its
/// aimed shot, the server's cooldown, swing with the armed hitbox, recoil and projectile spawn.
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
    static constexpr int DodgePuffCount = 5;
    /// The owner's legs stop this long after a melee swing starts.
    static constexpr float LegsStopDelay = 0.1f;
    /// Observed speeds above this count as this (a teleport does not spin the legs).
    static constexpr float MaxRemoteSpeed = 10.0f;
    /// Other players' legs start walking above the first observed speed and stop below the second.
    static constexpr float RemoteStartSpeed = 0.4f;
    static constexpr float RemoteStopSpeed = 0.2f;

    /// The server accepts a melee attack this much before the weapon's cooldown ends...
    static constexpr float ServerCooldownSlack = 0.05f;
    /// ...but never more often than this.
    static constexpr float MinServerCooldown = 0.1f;
    /// The forward swing's share after which the recoil comes.
    static constexpr float BounceAt = 0.4f;
    static constexpr float CritBounceFactor = 4.0f;
    static constexpr float MinAimSqrLength = 0.001f;
    static constexpr float SwingVolume = 0.45f;
    static constexpr float OtherSwingVolume = 0.35f;
    static constexpr float SwingPitchVariance = 0.12f;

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

    // Animation: "moveX" (-1 or 1) and "isMoving" on all three.
    engine::Handle<engine::Animator> leftLegAnimator;
    engine::Handle<engine::Animator> rightLegAnimator;
    engine::Handle<engine::Animator> bodyAnimator;
    engine::Handle<AgentVisualEquipment> agentVisual;
    float baseLegsAnimSpeed = 1.0f;

    // Attack
    /// The weapon this client believes is held (the quick slots change it before the server).
    std::shared_ptr<const WeaponItemSO> currentWeapon;
    /// Cooldown without a weapon.
    float attackCooldown = 1.0f;
    bool nextBounceIsCrit = false;
    float attackAngle = 135.0f;
    /// A whole swing (0.24 s and at most two frames) ends before the fastest weapon's server
    /// cooldown (0.30 s) lets the next one start.
    float attackDuration = 0.14f;
    float returnDuration = 0.1f;
    float attackBounceDuration = 0.1f;
    float attackShakeIntensity = 2.0f;
    float attackShakeDuration = 0.2f;
    engine::Handle<engine::Object> weaponTransform;
    engine::Handle<WeaponHitbox> weaponHitbox;
    engine::Handle<engine::Object> firePoint;
    engine::Handle<engine::Object> firePointStaff;
    engine::Handle<CameraShake> screenShake;
    engine::Handle<QuickWeaponController> quickWeaponController;

    void Awake() override;
    void OnStartServer() override;
    void OnStartClient() override;
    void Update() override;
    void LateUpdate() override;
    void FixedUpdate() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
    void OnStopClient() override;
    void OnStartLocalPlayer() override;
    void OnDestroy() override;

    // Commands (owner to server)
    void CmdMove(engine::Vec2 input);
    void CmdSetFacing(bool right);
    void CmdDodge(engine::Vec2 direction);
    void RpcDodge(engine::Vec2 direction);
    void CmdAttack(engine::Vec2 dir);
    void CmdShoot(engine::Vec2 direction);
    /// Every client but the attacker's own plays the swing.
    void RpcPlayAttack(float dirX);

    // Server
    void SetCanMove(bool value);
    void ServerSetInput(engine::Vec2 input);
    void ServerDodge(engine::Vec2 direction);
    void Knockback(engine::Vec2 velocity);
    /// Carries a frozen player down with the start platform over the duration.
    void MoveWithPlatform(float distance, float duration);
    /// The bots' attack: a shot along the direction with a ranged weapon, else a melee swing.
    void ServerAttack(engine::Vec2 dir);

    // Owning client
    /// Faces the character locally at once and tells the server.
    void SetFacingLocal(bool right);
    /// 1 just after a dodge, 0 when the next one is ready.
    [[nodiscard]] float DodgeCooldownLeft01() const;
    /// 1 when the next local attack is ready, rising from 0 just after one.
    [[nodiscard]] float AttackReady01() const;
    [[nodiscard]] float LocalAttackCooldown() const { return localAttackCooldown; }
    /// The hit confirmations set it: the next recoil is the strong one.
    void SetCritForNextBounce(bool isCrit) { nextBounceIsCrit = isCrit; }
    /// The held weapon's cooldown; on a dedicated server the equipped weapon's.
    [[nodiscard]] float GetAttackCooldown() const;
    void OnWeaponChanged(const std::shared_ptr<const ItemSO>& item);

    // Queries
    [[nodiscard]] bool IsInvulnerable() const;
    [[nodiscard]] float CurrentDodgeCooldown() const;
    [[nodiscard]] float CurrentSpeedMultiplier() const { return currentSpeedMultiplier; }
    [[nodiscard]] engine::Vec2 ServerInput() const { return serverInput; }
    [[nodiscard]] engine::Vec2 KnockVelocity() const { return knockVelocity; }
    /// Whether a move of the body along the direction over the distance is blocked by the mask.
    [[nodiscard]] bool IsBlocked(engine::Vec2 direction, float distance, engine::LayerMask mask) const;
    /// Other players' legs: the speed seen and whether it reads as walking.
    [[nodiscard]] float RemoteSpeed() const { return remoteSpeed; }
    [[nodiscard]] bool RemoteMoving() const { return remoteMoving; }

private:
    void OnCanMoveChanged(bool oldValue, bool newValue);
    void OnFacingChanged(bool oldValue, bool newValue);
    void DodgeServer(engine::Vec2 direction);
    void LocalMovement();
    void RemoteAnimation();
    void Animate(float moveX, bool isMoving, bool areLegsMoving, float legsSpeed);
    void StopTypingOnClick();
    engine::Task LegsStopAfter(float delaySeconds);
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
    // Attack (PlayerMoveAttack.cpp)
    void FindAttackReferences();
    void SubscribeWeaponEquipped();
    void UnsubscribeWeaponEquipped();
    void TryLocalAttack();
    void RangedAim(engine::Vec2 position);
    void WeaponScrollInput();
    [[nodiscard]] bool AdmitsAttack(engine::Vec2 dir) const;
    [[nodiscard]] bool TrySpendServerCooldown();
    void ServerMelee(engine::Vec2 dir);
    void ServerShoot(engine::Vec2 direction);
    void StartSwing();
    void FaceServerVisual();
    engine::Task AttackRoutine();
    void DoAttackBounce(engine::Vec2 attackDir, float distance);
    void PlaySwingSound(float volume);
    [[nodiscard]] engine::Object* FirePointFor(const WeaponItemSO& weapon) const;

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
    double nextLocalAttackTime = 0.0;
    float localAttackCooldown = 1.0f;
    engine::Vec2 currentAttackDirection;
    engine::CoroutineHandle localSwing;
    bool isWeaponSubscribed = false;

    // Other clients: observed motion for the legs
    engine::Vec2 remoteLastPos;
    float remoteSpeed = 0.0f;
    bool remoteMoving = false;
    bool remoteInit = false;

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
    double nextServerAttackTime = 0.0;
    engine::Vec2 serverAttackDirection;
};

}  // namespace game
