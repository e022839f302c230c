/*
 * Carries out a player's attacks, from the owner's click to the swing or projectile.
 * TryLocalAttack spends a local cooldown and sends CmdAttack or CmdShoot; the server checks the
 * request in AdmitsAttack, spends its own cooldown and runs ServerMelee or ServerShoot. A melee
 * hit is played by AttackRoutine, which the owner starts ahead of the server and other clients
 * start through RpcPlayAttack. That coroutine holds isAttack for the whole swing, which stops
 * walking and dodging in the movement half, and on the server it also feeds the recoil into the
 * physics step.
 */
#include "game/player/PlayerMove.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"

#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkServer.hpp"

#include "game/audio/GameAudio.hpp"
#include "game/combat/CameraShake.hpp"
#include "game/combat/CombatStats.hpp"
#include "game/combat/PlayerWeaponTemplate.hpp"
#include "game/combat/ThrowableWeapon.hpp"
#include "game/combat/WeaponHitbox.hpp"
#include "game/input/GameInput.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/model/WeaponItemSO.hpp"
#include "game/player/NetworkEquipment.hpp"
#include "game/player/PlayerStats.hpp"
#include "game/quick_weapons/QuickWeaponController.hpp"

#include <algorithm>
#include <cmath>

namespace game {
namespace {

constexpr const char* Tag = "combat";

bool IsFinite(engine::Vec2 value) { return std::isfinite(value.x) && std::isfinite(value.y); }

// Eases in and out: 0.25 gives about 0.16 and 0.5 gives 0.5. The clamp lets the last frame of a
// swing, where t overshoots 1, land exactly on the end angle.
float Smoothstep(float t) {
    const float c = std::clamp(t, 0.0f, 1.0f);
    return 3.0f * c * c - 2.0f * c * c * c;
}

bool IsRanged(const WeaponItemSO* weapon) { return weapon && weapon->weaponType == WeaponType::Range; }

}  // namespace

// ---- References and the held weapon ----

void PlayerMove::FindAttackReferences() {
    engine::Object& self = GetObject();
    if (engine::Object* weapon = self.FindDescendant(PlayerWeaponTemplate::WeaponName)) {
        weaponTransform = weapon;
        weaponHitbox = weapon->Get<WeaponHitbox>();
    }
    firePoint = self.FindDescendant(PlayerWeaponTemplate::FirePointName);
    firePointStaff = self.FindDescendant(PlayerWeaponTemplate::FirePointStaffName);
    quickWeaponController = self.Get<QuickWeaponController>();
    // A shake that is already assigned is kept; the world is searched only when there is none.
    if (!screenShake) screenShake = CameraShake::Find(GetWorld());
}

void PlayerMove::SubscribeWeaponEquipped() {
    auto* equipment = GetObject().Get<NetworkEquipment>();
    if (!equipment) {
        engine::log::Error(Tag, "NetworkEquipment fehlt auf Player!");
        return;
    }
    equipment->OnWeaponEquipped.Subscribe(
        this, [this](const std::shared_ptr<const WeaponItemSO>& weapon) { OnWeaponChanged(weapon); });
    isWeaponSubscribed = true;
    // The event reports only later changes, so the weapon already held is taken over here.
    OnWeaponChanged(equipment->CurrentWeaponItem());
}

void PlayerMove::UnsubscribeWeaponEquipped() {
    // Both OnStopClient and OnDestroy come through here, and the flag makes the second call do
    // nothing.
    if (!isWeaponSubscribed) return;
    if (auto* equipment = GetObject().Get<NetworkEquipment>()) equipment->OnWeaponEquipped.Unsubscribe(this);
    isWeaponSubscribed = false;
}

void PlayerMove::OnStopClient() { UnsubscribeWeaponEquipped(); }

void PlayerMove::OnStartLocalPlayer() {
    if (QuickWeaponController* quick = quickWeaponController.Get()) {
        quick->OnWeaponChanged.Subscribe(this,
                                         [this](const std::shared_ptr<const ItemSO>& item) { OnWeaponChanged(item); });
    }
}

void PlayerMove::OnDestroy() {
    UnsubscribeWeaponEquipped();
    // The callback holds a raw pointer to this object, so it has to go before the object does.
    if (QuickWeaponController* quick = quickWeaponController.Get()) quick->OnWeaponChanged.Unsubscribe(this);
}

void PlayerMove::OnWeaponChanged(const std::shared_ptr<const ItemSO>& item) {
    // An item that is not a weapon, or no item, clears currentWeapon, and GetAttackCooldown then
    // falls back to the equipment.
    currentWeapon = std::dynamic_pointer_cast<const WeaponItemSO>(item);
}

float PlayerMove::GetAttackCooldown() const {
    if (currentWeapon) return currentWeapon->attackCooldown;
    const auto* equipment = GetObject().Get<NetworkEquipment>();
    if (const auto weapon = equipment ? equipment->CurrentWeaponItem() : nullptr) return weapon->attackCooldown;
    return attackCooldown;
}

float PlayerMove::AttackReady01() const {
    // Avoids dividing by a cooldown of practically zero. The stored cooldown of the last attack is
    // used, so changing weapons halfway does not make the value jump; with 0.8 s in total and 0.2
    // s left it is 0.75.
    if (localAttackCooldown <= 0.001f) return 1.0f;
    const double left = nextLocalAttackTime - GetWorld().GetTime().time;
    return std::clamp(1.0f - static_cast<float>(left / localAttackCooldown), 0.0f, 1.0f);
}

// ---- The owning client ----

void PlayerMove::TryLocalAttack() {
    const double now = GetWorld().GetTime().time;
    if (now < nextLocalAttackTime) return;
    localAttackCooldown = GetAttackCooldown();
    nextLocalAttackTime = now + localAttackCooldown;
    // Passed to AimPoint as its fallback direction: the side last walked towards, or the facing if
    // there is none.
    const engine::Vec2 fallback = lastMoveDir.SqrLength() > 0.01f ? lastMoveDir
                                  : facingRight.Get()             ? engine::Vec2{1.0f, 0.0f}
                                                                  : engine::Vec2{-1.0f, 0.0f};
    const engine::Vec2 position = GetObject().Position().XY();
    engine::Vec2 dir = GameInput::AimPoint(GetWorld(), position, GetObject().Get<LobbyPlayer>(), fallback) - position;
    // Aiming at oneself spends the cooldown and sends nothing.
    if (dir.SqrLength() < MinAimSqrLength) return;
    dir = dir.Normalized();
    currentAttackDirection = dir;
    if (IsRanged(currentWeapon.get())) {
        RangedAim(position);
        return;
    }
    SetFacingLocal(dir.x > 0.0f);
    // This runs alongside the swing, because Update no longer animates the owner's legs while
    // isAttack is set.
    StartCoroutine(LegsStopAfter(LegsStopDelay));
    CmdAttack(dir);
    // On a host the command has already run in place, and RpcPlayAttack has started the swing and
    // its sound. Going on would play both twice.
    if (IsServerActive()) return;
    // A swing still running would turn the same weapon and clear isAttack in the middle of the new
    // one.
    StopCoroutine(localSwing);
    localSwing = StartCoroutine(AttackRoutine());
    PlaySwingSound(SwingVolume);
}

void PlayerMove::RangedAim(engine::Vec2 position) {
    const auto* equipment = GetObject().Get<NetworkEquipment>();
    const auto weapon = equipment ? equipment->CurrentWeaponItem() : nullptr;
    if (!weapon) return;
    const engine::Object* point = FirePointFor(*weapon);
    const engine::Vec2 from = point ? point->Position().XY() : position;
    // The aim is taken again from the fire point, so the shot heads for the target instead of
    // flying parallel to it. With the player at (0, 0), the fire point at (0, 1) and the target at
    // (4, 0), the direction is (4, -1), not (4, 0).
    const engine::Vec2 toAim = GameInput::AimPoint(GetWorld(), from, GetObject().Get<LobbyPlayer>(), currentAttackDirection) - from;
    CmdShoot(toAim.Normalized());
}

void PlayerMove::WeaponScrollInput() {
    const LobbyPlayer* record = GetObject().Get<LobbyPlayer>();
    QuickWeaponController* quick = quickWeaponController.Get();
    if (!record || record->IsInLobby() || !quick) return;
    if (const float scroll = GameInput::WeaponScroll(GetWorld()); scroll != 0.0f) quick->ChangeWeapon(scroll);
}

// ---- Commands and the server ----

void PlayerMove::CmdAttack(engine::Vec2 dir) {
    if (ForwardCommand<&PlayerMove::CmdAttack>(dir)) return;
    if (AdmitsAttack(dir)) ServerMelee(dir);
}

void PlayerMove::CmdShoot(engine::Vec2 direction) {
    if (ForwardCommand<&PlayerMove::CmdShoot>(direction)) return;
    if (AdmitsAttack(direction)) ServerShoot(direction);
}

void PlayerMove::ServerAttack(engine::Vec2 dir) {
    if (!ServerGuard("PlayerMove.ServerAttack")) return;
    if (!AdmitsAttack(dir)) return;
    const auto* equipment = GetObject().Get<NetworkEquipment>();
    if (IsRanged(equipment ? equipment->CurrentWeaponItem().get() : nullptr)) {
        // ServerMelee sets the facing itself and ServerShoot does not, so it is set here, before
        // ServerShoot turns the visual to match.
        facingRight = dir.x > 0.0f;
        ServerShoot(dir.Normalized());
        return;
    }
    ServerMelee(dir);
}

bool PlayerMove::AdmitsAttack(engine::Vec2 dir) const {
    const LobbyPlayer* record = GetObject().Get<LobbyPlayer>();
    // An infinite component would pass the length test, which is why finiteness is checked
    // separately.
    return IsFinite(dir) && canMove.Get() && dir.SqrLength() >= MinAimSqrLength && record && record->IsInMatch();
}

bool PlayerMove::TrySpendServerCooldown() {
    const double now = Now();
    if (now < nextServerAttackTime) return false;
    // A 0.30 s weapon is ready again after 0.25 s; one of 0.12 s is held at the floor of 0.1 s.
    // Melee and shots share this timer, so alternating between them gains nothing.
    nextServerAttackTime = now + std::max(MinServerCooldown, GetAttackCooldown() - ServerCooldownSlack);
    return true;
}

void PlayerMove::ServerMelee(engine::Vec2 dir) {
    if (!TrySpendServerCooldown()) return;
    CombatStats::Of(GetWorld()).RecordAttack(GetObject().Get<net::NetworkIdentity>());
    serverAttackDirection = dir.Normalized();
    // Has to precede the swing, because FaceServerVisual places the blade by this value.
    facingRight = dir.x > 0.0f;
    RpcPlayAttack(dir.x);
    // A dedicated server plays no client RPC, yet it needs the swing for the hitbox and the
    // recoil. A host gets its swing from RpcPlayAttack, so starting one here as well would double
    // it.
    if (!IsClientActive()) StartSwing();
}

// Shots keep the melee cooldown rule, so a modified client cannot fire faster than its weapon.
void PlayerMove::ServerShoot(engine::Vec2 direction) {
    const auto* equipment = GetObject().Get<NetworkEquipment>();
    const std::shared_ptr<const WeaponItemSO> weapon = equipment ? equipment->CurrentWeaponItem() : nullptr;
    // Checked before the cooldown, so a weapon without a projectile does not use it up.
    if (!weapon || weapon->projectilePrefab.empty()) return;
    if (!TrySpendServerCooldown()) return;
    auto* identity = GetObject().Get<net::NetworkIdentity>();
    CombatStats::Of(GetWorld()).RecordAttack(identity);
    // Flipping the visual moves the fire points to the other side, so it has to happen before the
    // position is read.
    FaceServerVisual();
    const engine::Object* point = FirePointFor(*weapon);
    const engine::Vec3 from = point ? point->Position() : GetObject().Position();
    engine::Object* shot = GetWorld().Instantiate(weapon->projectilePrefab, from);
    auto* projectile = shot ? shot->Get<ThrowableWeapon>() : nullptr;
    if (!projectile) {
        engine::log::Warn(Tag, "projectile template missing or without a projectile weapon={} template={}",
                          weapon->assetName, weapon->projectilePrefab);
        // The instance has not been spawned on the network yet, so it is removed here on the
        // server alone.
        if (shot) GetWorld().Destroy(*shot);
        return;
    }
    const PlayerStats* stats = playerStats.Get();
    projectile->Init(stats ? stats->GetTotalDamage() : 0, identity, weapon->projectileSpeed, weapon->GetLifetime(),
                     true);
    projectile->SetSourceWeapon(weapon);
    projectile->ThrowInDirection({direction.x, direction.y, 0.0f});
    // Spawned last, once damage, source weapon and direction are set. Without stats the damage is
    // 0.
    Network().Server().Spawn(*shot);
}

engine::Object* PlayerMove::FirePointFor(const WeaponItemSO& weapon) const {
    return weapon.firePointType == FirePointType::Staff ? firePointStaff.Get() : firePoint.Get();
}

void PlayerMove::RpcPlayAttack(float dirX) {
    if (ForwardRpc<&PlayerMove::RpcPlayAttack>(dirX)) return;
    // A remote owner has already started its predicted swing in TryLocalAttack. A host's own
    // player passes this test, because this is where its swing begins.
    if (IsOwned() && !IsServerActive()) return;
    StartSwing();
    PlaySwingSound(IsLocalPlayer() ? SwingVolume : OtherSwingVolume);
}

void PlayerMove::PlaySwingSound(float volume) {
    GameAudio::PlayAt(GetWorld(), "swing", GetObject().Position(), volume, SwingPitchVariance);
}

// ---- The swing ----

void PlayerMove::StartSwing() {
    FaceServerVisual();
    StartCoroutine(AttackRoutine());
}

// Blade and fire points sit on the side the server's copy faces; clients flip in their facing hook,
// which a dedicated server never runs.
void PlayerMove::FaceServerVisual() {
    if (IsServerActive()) Flip(facingRight.Get());
}

// Turns the weapon out to attackAngle with the hitbox on, then back with it off. Each wait may
// outlive the player, so members are reached again through the handle after every frame, and the
// angles are kept in locals.
engine::Task PlayerMove::AttackRoutine() {
    const engine::Handle<PlayerMove> self(this);
    isAttack = true;
    const float startAngle = 0.0f;
    const float targetAngle = attackAngle;
    if (WeaponHitbox* hitbox = weaponHitbox.Get()) hitbox->EnableHit();
    bool isBounced = false;
    float t = 0.0f;
    // Testing at the end guarantees at least one frame per phase. With frames of 0.016 s, t grows
    // by about 0.114, so the recoil comes in the fourth frame and the forward swing takes nine.
    // After one very long frame the hitbox still stays on until the next.
    do {
        PlayerMove* move = self.Get();
        if (!move) co_return;
        t += move->GetWorld().GetTime().deltaTime / move->attackDuration;
        if (!isBounced && t > BounceAt) {
            const PlayerStats* stats = move->playerStats.Get();
            const float distance = (stats ? stats->AttackBounceDistance() : 0.0f) *
                                   (move->nextBounceIsCrit ? CritBounceFactor : 1.0f);
            if (move->IsServerActive()) move->DoAttackBounce(move->serverAttackDirection, distance);
            // Used up on every machine, with or without a recoil. A critical hit confirmed after
            // this point therefore strengthens the recoil of the following swing.
            move->nextBounceIsCrit = false;
            isBounced = true;
        }
        if (engine::Object* weapon = move->weaponTransform.Get()) {
            weapon->SetLocalRotation(startAngle + (targetAngle - startAngle) * Smoothstep(t));
        }
        co_await engine::NextFrame();
    } while (t < 1.0f);
    if (PlayerMove* move = self.Get()) {
        if (WeaponHitbox* hitbox = move->weaponHitbox.Get()) hitbox->DisableHit();
    }
    t = 0.0f;
    do {
        PlayerMove* move = self.Get();
        if (!move) co_return;
        t += move->GetWorld().GetTime().deltaTime / move->returnDuration;
        if (engine::Object* weapon = move->weaponTransform.Get()) {
            weapon->SetLocalRotation(targetAngle + (startAngle - targetAngle) * Smoothstep(t));
        }
        co_await engine::NextFrame();
    } while (t < 1.0f);
    PlayerMove* move = self.Get();
    if (!move) co_return;
    if (engine::Object* weapon = move->weaponTransform.Get()) weapon->SetLocalRotation(0.0f);
    // Released only after the return phase, so walking and dodging stay blocked for the whole
    // swing, not just while the hitbox is on.
    move->isAttack = false;
}

void PlayerMove::DoAttackBounce(engine::Vec2 attackDir, float distance) {
    bounceTimer = attackBounceDuration;
    // The minus sign pushes the player away from the target: 0.5 units over 0.1 s gives 5 units
    // per second backwards. StepDisplacement applies this velocity and counts bounceTimer down.
    bounceVelocity = attackDir.Normalized() * (-distance / attackBounceDuration);
    CameraShake* shake = screenShake.Get();
    // AttackRoutine calls this only on the server, so from there the shake reaches a host's own
    // player and no remote one.
    if (shake && IsLocalPlayer()) shake->Shake(attackShakeIntensity, attackShakeDuration);
}

}  // namespace game
