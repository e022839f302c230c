/*
 * Drives a player's walking, facing and dodge, with separate paths for the owner, other clients
 * and the server. On the owner, Update reads the input and SendMove passes it through CmdMove into
 * serverInput; on the server, FixedUpdate joins that with dash, recoil, knockback and platform
 * motion into one displacement, which TryMove tests and applies. The owner shows a new facing at
 * once, while facingRight carries the server's value to everyone and its hook flips the visual.
 * Both canMove and isAttack hold back walking and dodging; the swing in the attack half of the
 * class sets isAttack.
 */
#include "game/player/PlayerMove.hpp"

#include "engine/anim/Animator.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/log/Log.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/physics/RigidBody.hpp"
#include "engine/ui/EventSystem.hpp"

#include "game/combat/Health.hpp"
#include "game/drop_loot/LootKit.hpp"
#include "game/input/GameInput.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/player/AgentVisualEquipment.hpp"
#include "game/player/PlayerStats.hpp"
#include "game/player/PlayerTemplate.hpp"
#include "game/player/SpeedModifier.hpp"
#include "game/ui/UIChat.hpp"

#include <algorithm>
#include <cmath>

namespace game {
namespace {

// These limits are compared with squared lengths, which saves a square root: 0.01 stands for a
// length of 0.1, and 1e-4 for 0.01.
constexpr float StillSqrLength = 1e-7f;
constexpr float AxisSqrLength = 1e-4f;
constexpr float OverlapCentreSqrLength = 1e-4f;
constexpr float MinDodgeSqrLength = 0.01f;
constexpr float MovingSqrLength = 0.01f;
constexpr float TouchTurnX = 0.2f;
constexpr float KeyTurnX = 0.01f;
constexpr float RemoteSmoothingRate = 12.0f;

bool IsFinite(engine::Vec2 value) { return std::isfinite(value.x) && std::isfinite(value.y); }

// Keeps the direction and shortens only what is too long: (3, 4) with a limit of 1 becomes (0.6,
// 0.8). A zero vector takes the other branch, so nothing is divided by zero.
engine::Vec2 ClampLength(engine::Vec2 value, float maxLength) {
    const float length = value.Length();
    return length > maxLength ? value * (maxLength / length) : value;
}

// Shortens the vector without turning it: length 6 with maxDelta 0.6 is scaled by 0.9. Returning
// zero once maxDelta covers the length prevents both a reversal and a division by zero.
engine::Vec2 MoveTowardsZero(engine::Vec2 value, float maxDelta) {
    const float length = value.Length();
    return length <= maxDelta ? engine::Vec2{} : value * ((length - maxDelta) / length);
}

}  // namespace

PlayerMove::PlayerMove() {
    // Each method that starts with ForwardCommand or ForwardRpc, here or in the attack half, has
    // its registration in this list; a new one needs its own entry.
    RegisterCommand<&PlayerMove::CmdMove>("CmdMove");
    RegisterCommand<&PlayerMove::CmdSetFacing>("CmdSetFacing");
    RegisterCommand<&PlayerMove::CmdDodge>("CmdDodge");
    RegisterRpc<&PlayerMove::RpcDodge>("RpcDodge");
    RegisterCommand<&PlayerMove::CmdAttack>("CmdAttack");
    RegisterCommand<&PlayerMove::CmdShoot>("CmdShoot");
    RegisterRpc<&PlayerMove::RpcPlayAttack>("RpcPlayAttack");
}

void PlayerMove::Awake() {
    playerStats = GetObject().GetInParent<PlayerStats>(true);
    visualRoot = GetObject().FindChild(PlayerTemplate::VisualRootName);
    FindAttackReferences();
}

void PlayerMove::OnStartServer() {
    const std::string& scene = GetWorld().ActiveSceneName();
    // In a scene with any other name canMove keeps the value it already has, which is false by
    // default.
    if (scene == "LobbyScene") canMove = true;
    if (scene == "GameScene") canMove = false;
}

// Only the server moves the body.
void PlayerMove::OnStartClient() {
    if (!IsServerActive()) {
        if (auto* body = GetObject().Get<engine::RigidBody>()) body->SetSimulated(false);
    }
    // Applies the facing the object already has, since the hook otherwise waits for a change. The
    // owner's guard in the hook does not interfere: localFacingTime starts at -10, far outside its
    // half second.
    OnFacingChanged(facingRight.Get(), facingRight.Get());
    SubscribeWeaponEquipped();
}

// ---- The owning client's frame ----

void PlayerMove::Update() {
    if (!IsClientActive()) return;
    if (!IsOwned()) {
        RemoteAnimation();
        return;
    }
    // Comes before the typing checks below, so they see the state after the click.
    StopTypingOnClick();
    const LobbyPlayer* record = GetObject().Get<LobbyPlayer>();
    if (GameInput::AttackHeld(GetWorld()) && canMove.Get() && record && record->IsInMatch()) TryLocalAttack();
    if (isAttack) {
        // The vector still goes out during a swing. The server does not walk with it while its own
        // isAttack is set, but it has the newest input ready for the step after the swing ends.
        // Facing and dodge input are left out until then.
        const bool isFree = canMove.Get() && !IsChatTyping();
        SendMove(isFree ? ClampLength(GameInput::Move(GetWorld()), 1.0f) : engine::Vec2{});
        return;
    }
    if (!canMove.Get()) {
        localInput = {};
        // An explicit zero replaces the last vector on the server, so the player does not walk on
        // with old input once unfrozen.
        SendMove({});
        return;
    }
    if (IsChatTyping()) {
        SendMove({});
        return;
    }
    LocalMovement();
    DodgeInput();
    SendMove(localInput);
    WeaponScrollInput();
}

// A click on the world (not on a UI element) ends typing in the chat line.
void PlayerMove::StopTypingOnClick() {
    if (!GetWorld().Service<engine::input::Input>().GetMouseButtonDown(engine::input::MouseButton::Left)) return;
    UIChat* chat = UIChat::Instance(GetWorld());
    if (!chat || !chat->IsTyping()) return;
    const auto* events = GetWorld().FindService<engine::ui::EventSystem>();
    // Without an event system no click can be attributed to the UI, so every click counts as one
    // on the world.
    if (events && events->IsPointerOverUI()) return;
    chat->StopTyping();
}

void PlayerMove::LocalMovement() {
    localInput = ClampLength(GameInput::Move(GetWorld()), 1.0f);
    const bool isMoving = localInput.SqrLength() > MovingSqrLength;
    const float turnX = GameInput::TouchMode(GetWorld()) ? TouchTurnX : KeyTurnX;
    // Only the horizontal part turns the character, so walking straight up or down keeps the last
    // side. Touch needs a larger deflection, 0.2 against 0.01, so that a slightly slanted thumb
    // does not flip it.
    if (std::abs(localInput.x) > turnX) {
        lastMoveDir = localInput.x < 0.0f ? engine::Vec2{-1.0f, 0.0f} : engine::Vec2{1.0f, 0.0f};
        SetFacingLocal(localInput.x > 0.0f);
    }
    // The legs speed up with the zone multiplier only while walking; the idle animation keeps its
    // base speed.
    const float legsSpeed = isMoving ? baseLegsAnimSpeed * currentSpeedMultiplier : baseLegsAnimSpeed;
    Animate(lastMoveDir.x, isMoving, isMoving, legsSpeed);
}

// Other players' legs follow the motion this client sees, smoothed so that the uneven arrival
// of positions does not make them stutter.
void PlayerMove::RemoteAnimation() {
    if (LootKit::Headless(GetWorld()) || !leftLegAnimator.Get() || !rightLegAnimator.Get() || !bodyAnimator.Get())
        return;
    const float frameSeconds = GetWorld().GetTime().deltaTime;
    const engine::Vec2 position = GetObject().Position().XY();
    // The first call only records the position; measuring from the default remoteLastPos would
    // read as a huge speed. A frame without elapsed time also stops here, before the division
    // below.
    if (!remoteInit || frameSeconds <= 0.0f) {
        remoteInit = true;
        remoteLastPos = position;
        return;
    }
    const float measured = engine::Vec2::Distance(position, remoteLastPos) / frameSeconds;
    remoteLastPos = position;
    // The exponential makes the smoothing independent of the frame rate. At 60 frames per second
    // the blend is 1 - exp(-0.2), about 0.18 per frame; a player who halts from speed 2 falls
    // below the stop threshold of 0.2 after roughly 0.19 s.
    const float blend = std::clamp(1.0f - std::exp(-RemoteSmoothingRate * frameSeconds), 0.0f, 1.0f);
    remoteSpeed += blend * (std::min(measured, MaxRemoteSpeed) - remoteSpeed);
    // Two thresholds keep the legs from flickering: a speed of 0.3 leaves walking legs walking and
    // standing legs standing.
    remoteMoving = remoteMoving ? remoteSpeed > RemoteStopSpeed : remoteSpeed > RemoteStartSpeed;
    lastMoveDir = facingRight.Get() ? engine::Vec2{1.0f, 0.0f} : engine::Vec2{-1.0f, 0.0f};
    // During a swing the body still gets the real motion, but the legs are held still.
    Animate(lastMoveDir.x, remoteMoving, remoteMoving && !isAttack, baseLegsAnimSpeed);
}

void PlayerMove::Animate(float moveX, bool isMoving, bool areLegsMoving, float legsSpeed) {
    if (engine::Animator* body = bodyAnimator.Get()) {
        body->SetFloat("moveX", moveX);
        body->SetBool("isMoving", isMoving);
    }
    for (engine::Animator* leg : {leftLegAnimator.Get(), rightLegAnimator.Get()}) {
        if (!leg) continue;
        leg->SetFloat("moveX", moveX);
        leg->SetBool("isMoving", areLegsMoving);
        leg->SetSpeed(legsSpeed);
    }
}

engine::Task PlayerMove::LegsStopAfter(float delaySeconds) {
    // The object may be destroyed during the wait, so after it every member is reached through the
    // handle. The stop is needed because Update returns before LocalMovement during a swing, which
    // would leave the owner's legs on their last walking state.
    const engine::Handle<PlayerMove> self(this);
    co_await engine::Seconds(delaySeconds);
    PlayerMove* move = self.Get();
    if (!move) co_return;
    for (engine::Animator* leg : {move->leftLegAnimator.Get(), move->rightLegAnimator.Get()}) {
        if (leg) leg->SetBool("isMoving", false);
    }
}

void PlayerMove::DodgeInput() {
    const LobbyPlayer* record = GetObject().Get<LobbyPlayer>();
    if (!record || !record->IsInMatch() || !GameInput::DodgePressed(GetWorld())) return;
    const double now = GetWorld().GetTime().time;
    if (now < localDodgeReadyAt) return;
    engine::Vec2 direction = localInput.SqrLength() > MinDodgeSqrLength ? localInput.Normalized() : lastMoveDir;
    // DodgeServer refuses directions shorter than 0.1, so a missing direction is replaced by the
    // side the player faces.
    if (direction.SqrLength() < MinDodgeSqrLength) direction = {facingRight.Get() ? 1.0f : -1.0f, 0.0f};
    // The local cooldown is spent even when the server refuses.
    localDodgeReadyAt = now + CurrentDodgeCooldown();
    CmdDodge(direction);
}

// A change goes out at once; an unchanged vector four times a second.
void PlayerMove::SendMove(engine::Vec2 input) {
    constexpr float ZeroSqrLength = 1e-10f;
    const double now = GetWorld().GetTime().unscaledTime;
    const bool isChanged = (input - lastSentInput).SqrLength() > MoveChangeSqrDistance;
    // Catches small steps to or from rest. Going from 0.04 to 0 is below the change distance of
    // 0.05, yet without this test the server would keep walking until the next resend.
    const bool isStartOrStop = (input.SqrLength() < ZeroSqrLength) != (lastSentInput.SqrLength() < ZeroSqrLength);
    if (!isChanged && !isStartOrStop && now < nextMoveResend) return;
    CmdMove(input);
    lastSentInput = input;
    // Any send restarts the quarter second, so resends occur only while the input is steady.
    // Unscaled time keeps them going when the game's time scale is changed.
    nextMoveResend = now + MoveResendSeconds;
}

bool PlayerMove::IsChatTyping() const { return GameInput::IsChatTyping(GetWorld()); }

float PlayerMove::DodgeCooldownLeft01() const {
    const float cooldown = CurrentDodgeCooldown();
    if (cooldown <= 0.0f) return 0.0f;
    const double left = localDodgeReadyAt - GetWorld().GetTime().time;
    // With a cooldown of 2.5 s and 1 s left this gives 0.4. The clamp also covers a cooldown that
    // shrinks meanwhile: 2 s left against 1.75 s stays at 1.
    return std::clamp(static_cast<float>(left / cooldown), 0.0f, 1.0f);
}

// ---- Facing ----

void PlayerMove::SetFacingLocal(bool right) {
    // On a host the synchronised value can be written directly, so no prediction or command is
    // needed.
    if (IsServerActive()) {
        facingRight = right;
        return;
    }
    const double now = GetWorld().GetTime().time;
    Flip(right);
    // Renewed on each call, even when nothing is sent, so OnFacingChanged keeps rejecting late
    // opposite values for as long as the owner holds a direction.
    localFacing = right;
    localFacingTime = now;
    if (right == facingRight.Get()) return;
    // LocalMovement calls this every frame while a direction is held. The same side is therefore
    // sent again only after 0.3 s without confirmation, whereas a change of side goes out
    // immediately.
    if (right == sentFacing && now < facingResendAt) return;
    CmdSetFacing(right);
    sentFacing = right;
    facingResendAt = now + FacingResendSeconds;
}

// The art is drawn facing left: facing right mirrors the visual.
void PlayerMove::Flip(bool right) {
    engine::Object* visual = visualRoot.Get();
    if (!visual) return;
    const engine::Vec3 scale = visual->LocalScale();
    // The x scale is set to exactly 1 or -1, not multiplied, so repeated calls are harmless, but a
    // different horizontal size on the visual would be lost.
    visual->SetLocalScale({right ? -1.0f : 1.0f, scale.y, scale.z});
    if (AgentVisualEquipment* worn = agentVisual.Get()) worn->SetFacingDirection(right);
}

double PlayerMove::Now() const { return GetWorld().GetTime().time; }

// ---- Commands ----

void PlayerMove::CmdMove(engine::Vec2 input) {
    if (ForwardCommand<&PlayerMove::CmdMove>(input)) return;
    // Must come before the clamp: a NaN length compares false there and would pass through
    // unchanged into the position.
    if (!IsFinite(input)) return;
    serverInput = ClampLength(input, 1.0f);
}

void PlayerMove::CmdSetFacing(bool right) {
    if (ForwardCommand<&PlayerMove::CmdSetFacing>(right)) return;
    facingRight = right;
}

void PlayerMove::CmdDodge(engine::Vec2 direction) {
    if (ForwardCommand<&PlayerMove::CmdDodge>(direction)) return;
    DodgeServer(direction);
}

void PlayerMove::RpcDodge(engine::Vec2 direction) {
    if (ForwardRpc<&PlayerMove::RpcDodge>(direction)) return;
    PlayDodgeEffects();
}

// ---- Server operations ----

void PlayerMove::SetCanMove(bool value) {
    if (!ServerGuard("PlayerMove.SetCanMove")) return;
    canMove = value;
}

void PlayerMove::ServerSetInput(engine::Vec2 input) {
    if (!ServerGuard("PlayerMove.ServerSetInput")) return;
    if (!IsFinite(input)) return;
    serverInput = ClampLength(input, 1.0f);
    // During a swing the side is left alone, because the attack direction has set it and the blade
    // sits on that side.
    if (std::abs(serverInput.x) > 0.2f && !isAttack) facingRight = serverInput.x > 0.0f;
}

void PlayerMove::ServerDodge(engine::Vec2 direction) {
    if (!ServerGuard("PlayerMove.ServerDodge")) return;
    DodgeServer(direction);
}

void PlayerMove::Knockback(engine::Vec2 velocity) {
    if (!ServerGuard("PlayerMove.Knockback")) return;
    // A dash cannot be interrupted by a knock, and DodgeServer clears one already running. A new
    // knock replaces the old one; they do not add up.
    if (dodgeTimer > 0.0f) return;
    knockVelocity = velocity;
}

void PlayerMove::MoveWithPlatform(float distance, float duration) {
    if (!ServerGuard("PlayerMove.MoveWithPlatform")) return;
    if (canMove.Get()) {
        engine::log::Warn("movement", "[Platform] {0} kann sich schon bewegen – fährt nicht mit der Plattform runter.",
                          GetObject().Name());
        return;
    }
    StartCoroutine(PlatformDescent(distance, duration));
}

engine::Task PlayerMove::PlatformDescent(float distance, float duration) {
    const engine::Handle<PlayerMove> self(this);
    float elapsed = 0.0f;
    while (elapsed < duration) {
        PlayerMove* move = self.Get();
        if (!move) co_return;
        const float step = move->GetWorld().GetTime().fixedDeltaTime;
        // This is a displacement per step, not a velocity: 4 units over 2 s with a step of 0.02 s
        // gives 0.04 per step for about 100 steps. A duration of zero never enters the loop, so it
        // neither divides by zero nor moves.
        move->externalMovement = engine::Vec2{0.0f, -1.0f} * (distance / duration * step);
        elapsed += step;
        co_await engine::NextFixedStep();
    }
    // StepDisplacement adds externalMovement on every step, so leaving it set would make the
    // player sink forever.
    if (PlayerMove* move = self.Get()) move->externalMovement = {};
}

void PlayerMove::DodgeServer(engine::Vec2 direction) {
    if (!IsFinite(direction)) return;
    const LobbyPlayer* record = GetObject().Get<LobbyPlayer>();
    // The server checks everything again, since the owner's view of its state may lag behind.
    if (!canMove.Get() || isAttack || !record || !record->IsInMatch()) return;
    const Health* health = GetObject().Get<Health>();
    if (health && !health->IsAlive()) return;
    const double now = Now();
    if (now < nextDodgeTime || direction.SqrLength() < MinDodgeSqrLength) return;
    const engine::Vec2 unit = direction.Normalized();
    // A dodge accepted at 10.00 allows the next from 12.35 instead of 12.50. The 0.15 s absorbs a
    // second command that travels faster than the first one did.
    nextDodgeTime = now + CurrentDodgeCooldown() - ServerDodgeSlack;
    dodgeTimer = DodgeDuration;
    // Protection lasts 0.3 s and the dash 0.17 s, so the player stays invulnerable for about 0.13
    // s after the dash.
    invulnerableUntil = now + DodgeInvulnerable;
    dodgeVelocity = unit * DodgeSpeed;
    knockVelocity = {};
    RpcDodge(unit);
}

// ---- Queries ----

bool PlayerMove::IsInvulnerable() const { return Now() < invulnerableUntil; }

float PlayerMove::CurrentDodgeCooldown() const {
    const PlayerStats* stats = playerStats.Get();
    return stats && stats->HasCraftBuff(PlayerStats::CraftBuff::BatCloak) ? BatCloakDodgeCooldown : DodgeCooldown;
}

// ---- Speed zones ----

void PlayerMove::OnTriggerEnter(engine::Collider& other) {
    auto* zone = other.GetObject().Get<SpeedModifier>();
    // A zone is listed once however often it reports an entry, so a single exit removes it.
    if (!zone || std::ranges::find(activeModifiers, engine::Handle<SpeedModifier>(zone)) != activeModifiers.end())
        return;
    activeModifiers.emplace_back(zone);
    RefreshSpeedMultiplier();
}

void PlayerMove::OnTriggerExit(engine::Collider& other) {
    auto* zone = other.GetObject().Get<SpeedModifier>();
    if (!zone) return;
    const auto found = std::ranges::find(activeModifiers, engine::Handle<SpeedModifier>(zone));
    if (found == activeModifiers.end()) return;
    activeModifiers.erase(found);
    RefreshSpeedMultiplier();
}

void PlayerMove::RefreshSpeedMultiplier() {
    // Zones do not stack: 1.3 and 1.5 together give 1.5. Starting from 1 means a zone below 1 has
    // no effect, and an empty list restores normal speed.
    float largest = 1.0f;
    for (const auto& zone : activeModifiers) {
        if (const SpeedModifier* modifier = zone.Get()) largest = std::max(largest, modifier->speedMultiplier);
    }
    currentSpeedMultiplier = largest;
}

// ---- The server's physics step ----

void PlayerMove::FixedUpdate() {
    if (!IsServerActive()) return;
    const float step = GetWorld().GetTime().fixedDeltaTime;
    // Read before StepDisplacement lowers the timer, so that the movement and the collision mask
    // agree on the last dash step.
    const bool isDashing = dodgeTimer > 0.0f;
    const engine::Vec2 displacement = StepDisplacement(step, isDashing);
    if (displacement.SqrLength() > StillSqrLength) {
        const engine::PhysicsWorld& physics = engine::PhysicsWorld::Of(GetWorld());
        // A dash leaves out the "Hittable" layer and so passes through what lies on it, while
        // "World" and "Chests" still stop it.
        const engine::LayerMask mask =
            isDashing ? physics.MaskOf({"World", "Chests"}) : physics.MaskOf({"Hittable", "World", "Chests"});
        if (TryMove(displacement, mask)) return;
    }
    // Reached only when nothing moved in this step, for example with the recoil pressing against a
    // wall. Otherwise bounceTimer alone ends the recoil.
    bounceVelocity = MoveTowardsZero(bounceVelocity, bounceDamping * step);
    if (bounceVelocity.Length() < 0.01f) bounceVelocity = {};
}

engine::Vec2 PlayerMove::StepDisplacement(float step, bool isDashing) {
    const PlayerStats* stats = playerStats.Get();
    // A total speed of 20 means 2 units per second. Without stats the last speed stays in use.
    speed = stats ? stats->GetTotalSpeed() / 10.0f : speed;
    const Health* health = GetObject().Get<Health>();
    const float speedFactor = health ? health->SpeedFactor() : 1.0f;
    engine::Vec2 input = canMove.Get() && !isAttack ? serverInput : engine::Vec2{};
    // A full diagonal arrives with length 1 after the clamp and leaves with about 0.64.
    if (serverInput.x != 0.0f && serverInput.y != 0.0f) input = input / DiagonalDivisor;
    if (bounceTimer > 0.0f) {
        bounceTimer -= step;
        // Cleared before the sum below, so the step in which the timer runs out no longer carries
        // recoil.
        if (bounceTimer <= 0.0f) bounceVelocity = {};
    }
    engine::Vec2 own;
    if (isDashing) {
        // The step that takes the timer to zero or below still dashes in full. With steps of 0.02
        // s, 0.17 s becomes nine steps, or 1.53 units at speed 8.5.
        dodgeTimer -= step;
        own = dodgeVelocity * step;
    } else {
        own = input * (speed * currentSpeedMultiplier * speedFactor * step);
    }
    // The velocity from before the decay moves this step, so even a knock weak enough to vanish at
    // once is felt for one step.
    const engine::Vec2 knock = knockVelocity;
    knockVelocity = MoveTowardsZero(knockVelocity, KnockbackDecay * step);
    return own + externalMovement + bounceVelocity * step + knock * step;
}

// Full move, then x alone, then y alone: a body against a wall slides along it.
bool PlayerMove::TryMove(engine::Vec2 displacement, engine::LayerMask mask) {
    const engine::Vec2 candidates[] = {displacement, {displacement.x, 0.0f}, {0.0f, displacement.y}};
    // A single axis is tried only if it covers more than 0.01 units. For (0.04, 0.005) against a
    // wall on the right, the tiny vertical rest is dropped instead of creeping along the wall.
    const bool isTried[] = {true, displacement.x * displacement.x > AxisSqrLength,
                            displacement.y * displacement.y > AxisSqrLength};
    for (int i = 0; i < 3; ++i) {
        if (!isTried[i]) continue;
        const engine::Vec2 move = candidates[i];
        // A blocked candidate is dropped whole, not shortened to the point of contact, so a small
        // gap to the obstacle can remain.
        if (IsBlocked(move.Normalized(), move.Length(), mask)) continue;
        GetObject().SetPosition(GetObject().Position() + engine::Vec3{move.x, move.y, 0.0f});
        return true;
    }
    return false;
}

bool PlayerMove::IsBlocked(engine::Vec2 direction, float distance, engine::LayerMask mask) const {
    const engine::Collider* own = GetObject().Get<engine::Collider>();
    if (!own) return false;
    const engine::Vec2 position = GetObject().Position().XY();
    for (const engine::RaycastHit& hit :
         engine::PhysicsWorld::Of(GetWorld())
             .BoxCast(position, own->Bounds().Size(), 0.0f, direction, distance, mask)) {
        const engine::Object& other = hit.collider->GetObject();
        if (&other == &GetObject() || other.IsChildOf(GetObject()) || hit.collider->IsTrigger()) continue;
        if (hit.distance > 0.0f) return true;
        const engine::Vec2 away = position - hit.collider->Bounds().Center();
        // Already overlapping: only motion away from the other centre is allowed, so a body can
        // leave but not push deeper. Standing 0.3 to the right of the centre, moving right passes,
        // while left or straight up is blocked. Nearly equal centres give no usable direction and
        // never block, or the body would be stuck.
        if (away.SqrLength() < OverlapCentreSqrLength || engine::Vec2::Dot(direction, away) > 0.0f) continue;
        return true;
    }
    return false;
}

// ---- Hooks ----

void PlayerMove::OnCanMoveChanged(bool, bool) {}

void PlayerMove::OnFacingChanged(bool, bool newValue) {
    // After the owner turns right at 10.0, a late "left" arriving at 10.2 is ignored, but one at
    // 10.6 is applied if the owner has not chosen a side since.
    const bool isOwnRecentChoice = IsOwned() && !IsServerActive() && newValue != localFacing &&
                                   GetWorld().GetTime().time - localFacingTime < OwnFacingSeconds;
    if (!isOwnRecentChoice) Flip(newValue);
}

}  // namespace game
