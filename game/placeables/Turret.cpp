/*
 * Runs a placed turret in two halves that meet in a synchronised aim angle and one RPC. On the
 * server, PerformAction picks a target, updates the aim and steps a small timer machine: wait for
 * the fire interval, draw, then shoot or cancel. RpcShotAnim turns each phase into an animation
 * state with a local start time. On processes that draw, LateUpdate turns the shown head toward
 * the aim and poses head, bolt tip or squashing body from that state. ApplyPlacedVisual must have
 * set up those parts first; until then LateUpdate has nothing to pose.
 */
#include "game/placeables/Turret.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"
#include "engine/math/MathUtil.hpp"
#include "engine/physics/RigidBody.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkServer.hpp"

#include "game/combat/Health.hpp"
#include "game/combat/TeamIdentity.hpp"
#include "game/combat/ThrowableWeapon.hpp"
#include "game/drop_loot/LootKit.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/monsters/Monster.hpp"
#include "game/player/Player.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace game {
namespace {

// Multiplied to turn radians into degrees, divided by to go back.
constexpr float DegreesPerRadian = 57.29578f;
// Squared length, so it stands for a lead vector of 0.01 units.
constexpr float SmallestLeadSquared = 0.0001f;

/// The monsters every turret of a World looks through, refilled at most twice a second.
struct TurretMonsterCache {
    // Handles rather than pointers, because a monster can go away between refills; FindMonster
    // skips entries that resolve to null.
    std::vector<engine::Handle<Monster>> monsters;
    // Far enough in the past that the first lookup refills even at world time 0.
    float refilledAt = -10.0f;
};

// An object without a rigid body counts as standing still, so Fire aims at it without a lead.
engine::Vec2 VelocityOf(const engine::Object& object) {
    const auto* body = object.Get<engine::RigidBody>();
    return body ? body->Velocity() : engine::Vec2{};
}

// Fast at first, slow at the end: k = 0.5 already gives 0.75.
float EaseOut(float k) { return 1.0f - (1.0f - k) * (1.0f - k); }

/// Wrapped into (−180, 180].
float WrapDegrees(float degrees) { return engine::math::DeltaAngle(0.0f, degrees); }

// Works on a copy, so the source sprite stays whole for its other users, and the copy keeps the
// source's pixels per unit. The rectangle is in source pixels, the pivot a fraction of that
// rectangle measured from its bottom left.
engine::SpritePtr CutSprite(const engine::Sprite& from, engine::Rect rect, engine::Vec2 pivot, const char* suffix) {
    auto cut = std::make_shared<engine::Sprite>(from);
    cut->rect = rect;
    cut->pivot = pivot;
    cut->border = {};
    cut->name = from.name + suffix;
    return cut;
}

}  // namespace

Turret::Turret() { RegisterRpc<&Turret::RpcShotAnim>("RpcShotAnim"); }

// Zero when neither animation is on, which makes PerformAction shoot without a draw phase. A
// negative template value counts as zero.
float Turret::DrawTime() const { return rotatingHead || squashOnShot ? std::max(drawTime, 0.0f) : 0.0f; }

engine::Vec2 Turret::FirePosition() const {
    const engine::Object* point = firePoint.Get();
    return (point ? point->Position() : GetObject().Position()).XY();
}

// Server deadlines and client animation starts both use this clock, each on its own process; no
// time travels in the RPC.
float Turret::Now() const { return static_cast<float>(GetWorld().GetTime().time); }

// The difference is taken the short way round, so 179 and -179 are 2 degrees apart and the old
// value stays. Keeping it leaves the synchronised variable unchanged for small target movements.
float Turret::NextAim(float current, float wanted) {
    return std::abs(engine::math::DeltaAngle(current, wanted)) > AimResendDegrees ? wanted : current;
}

// A positive drawingUntil means a draw is running, -1 means none. The target is searched anew on
// each call, so the aim follows during a draw and the bolt goes to whoever is nearest when the
// draw ends, not to the target that started it.
void Turret::PerformAction() {
    if (!IsPlaced()) return;
    engine::Vec2 velocity;
    engine::Object* target = FindTarget(velocity);
    if (target) {
        const engine::Vec2 to = target->Position().XY() - FirePosition();
        aimAngle = NextAim(aimAngle.Get(), std::atan2(to.y, to.x) * DegreesPerRadian);
    }
    const float now = Now();
    if (drawingUntil > 0.0f) {
        if (now < drawingUntil) return;
        drawingUntil = -1.0f;
        // nextShotTime stays as it was, and it had already passed when the draw began, so a new
        // draw can start on the next scan that finds a target.
        if (!target) {
            RpcShotAnim(CancelPhase);
            return;
        }
        // The interval counts from the shot, not from the start of the draw: with 2 s and a 0.5 s
        // draw, shots are at least 2.5 s apart.
        nextShotTime = now + fireInterval;
        Fire(*target, velocity);
        RpcShotAnim(ShotPhase);
        return;
    }
    if (!target || now < nextShotTime) return;
    // No RPC here, since a zero draw time leaves the clients no draw to show.
    if (DrawTime() == 0.0f) {
        nextShotTime = now + fireInterval;
        Fire(*target, velocity);
        return;
    }
    drawingUntil = now + DrawTime();
    RpcShotAnim(DrawPhase);
}

// Players come before monsters: a monster is considered only when no player qualifies, however
// close it stands. The best distance starts at the range and must be beaten, so a target exactly
// at the range is out.
engine::Object* Turret::FindTarget(engine::Vec2& velocity) {
    velocity = {};
    if (!ServerGuard("Turret.FindTarget")) return nullptr;
    const engine::Vec2 origin = FirePosition();
    const int matchId = OwnerMatchId();
    const net::NetworkIdentity* placer = owner.Get();
    float best = range;
    engine::Object* chosen = nullptr;
    for (const Player* player : Player::ActivePlayers(GetWorld())) {
        const game::Health* health = player ? player->Health() : nullptr;
        if (!health || !health->IsAlive()) continue;
        engine::Object& candidate = player->GetObject();
        // The placer is skipped by identity, which also holds when the turret has no team.
        if (placer && candidate.Get<net::NetworkIdentity>() == placer) continue;
        const auto* lobby = candidate.Get<LobbyPlayer>();
        if (!lobby || lobby->currentMatchId.Get() < 0) continue;
        // A negative match id on the turret's side accepts players of any match, but the line
        // above still drops players who are in none.
        if (matchId >= 0 && matchId != lobby->currentMatchId.Get()) continue;
        const auto* team = candidate.Get<TeamIdentity>();
        // Only a shared, non-negative team spares a player; without a team on either side the
        // player is a target.
        if (team && teamId.Get() >= 0 && team->teamId.Get() == teamId.Get()) continue;
        const float distance = engine::Vec2::Distance(candidate.Position().XY(), origin);
        if (distance >= best) continue;
        best = distance;
        chosen = &candidate;
        velocity = VelocityOf(candidate);
    }
    return chosen ? chosen : FindMonster(origin, matchId, velocity);
}

engine::Object* Turret::FindMonster(engine::Vec2 origin, int matchId, engine::Vec2& velocity) {
    velocity = {};
    if (!ServerGuard("Turret.FindMonster")) return nullptr;
    engine::World& world = GetWorld();
    // One cache per World, so many turrets share a single search of all monsters.
    TurretMonsterCache& cache = world.Service<TurretMonsterCache>();
    const float now = Now();
    // A monster that appears just after a refill can stay unseen for about half a second. Life,
    // match and distance are checked below on every call, so those are never stale.
    if (now - cache.refilledAt > MonsterCacheSeconds) {
        cache.refilledAt = now;
        cache.monsters.clear();
        for (Monster* monster : world.FindAll<Monster>()) cache.monsters.emplace_back(monster);
    }
    float best = range;
    engine::Object* chosen = nullptr;
    for (const engine::Handle<Monster>& entry : cache.monsters) {
        const Monster* monster = entry.Get();
        if (!monster || monster->IsRising()) continue;
        const game::Health* health = monster->Health();
        if (!health || !health->IsAlive()) continue;
        if (matchId >= 0 && monster->matchId.Get() != matchId) continue;
        engine::Object& candidate = monster->GetObject();
        const float distance = engine::Vec2::Distance(candidate.Position().XY(), origin);
        if (distance >= best) continue;
        best = distance;
        chosen = &candidate;
        velocity = VelocityOf(candidate);
    }
    return chosen;
}

// The lead is a single estimate: flight time to where the target is now, times its velocity. At
// speed 9 a target 4.5 units away gives 0.5 s, so one moving at 2 units per second is led by 1
// unit. projectileSpeed must be positive, as it divides here and in the lifetime.
void Turret::Fire(engine::Object& target, engine::Vec2 targetVelocity) {
    if (!ServerGuard("Turret.Fire")) return;
    const engine::Vec2 from = FirePosition();
    const engine::Vec2 aimed = target.Position().XY() + engine::Vec2{0.0f, AimHeight};
    const float flightSeconds = (aimed - from).Length() / projectileSpeed;
    const engine::Vec2 lead = aimed + targetVelocity * flightSeconds - from;
    // Too short to give a direction. The caller has already set nextShotTime, so the next try
    // waits a full interval.
    if (lead.SqrLength() < SmallestLeadSquared) return;
    engine::World& world = GetWorld();
    engine::Object* bolt = world.Instantiate(projectilePrefab, {from.x, from.y, 0.0f});
    auto* weapon = bolt ? bolt->Get<ThrowableWeapon>() : nullptr;
    if (!weapon) {
        // The object has not been spawned on the network yet, so removing it locally is enough.
        if (bolt) world.Destroy(*bolt);
        engine::log::Error("placeables", "Turret projectile template {} throws nothing.", projectilePrefab);
        return;
    }
    // With range 6 and speed 9 the time is 6 * 1.25 / 9 = 0.83 s, or 7.5 units of flight, which
    // leaves some reach for a target moving away.
    weapon->Init(damage, owner.Get(), projectileSpeed, range * LifetimeReach / projectileSpeed, false);
    weapon->ThrowInDirection({lead.x, lead.y, 0.0f});
    // Spawned last, after the bolt has its damage, owner and direction.
    Network().Server().Spawn(*bolt);
}

void Turret::RpcShotAnim(std::uint8_t phase) {
    // When the call is forwarded, this process stops here; the rest runs where the phase is to be
    // shown.
    if (ForwardRpc<&Turret::RpcShotAnim>(phase)) return;
    switch (phase) {
        case DrawPhase:
            anim = ShotAnim::Drawing;
            break;
        case ShotPhase:
            anim = ShotAnim::Fired;
            break;
        default:
            anim = ShotAnim::Idle;
            break;
    }
    // Counted from when the phase is handled here, so the animation plays from its beginning
    // whatever the delay.
    animStart = Now();
    animDuration = DrawTime();
}

// ---- Drawing ----

void Turret::ApplyPlacedVisual(bool isPlaced) {
    Placeable::ApplyPlacedVisual(isPlaced);
    if (!isPlaced || LootKit::Headless(GetWorld())) return;
    // Built once only: BuildHead replaces the body sprite with its lower part, and a second run
    // would cut that part again. The squash body is likewise measured once, before any squash has
    // changed its scale.
    if (rotatingHead && !head.Get()) BuildHead();
    if (squashOnShot && !squashBody.Get()) FindSquashBody();
}

void Turret::FindSquashBody() {
    engine::SpriteRenderer* renderer = FindBodySprite(GetObject());
    if (!renderer) return;
    engine::Object& body = renderer->GetObject();
    squashBody = body;
    squashBaseScale = body.LocalScale();
    squashBasePos = body.LocalPosition();
    const engine::Sprite& sprite = *renderer->sprite;
    // Distance in units from the pivot down to the sprite's bottom edge: pivot 0.5 on 64 pixels at
    // 32 per unit gives 1.
    squashHalfHeight = sprite.pivot.y * sprite.rect.height / sprite.pixelsPerUnit;
    auto* own = GetObject().Get<engine::SpriteRenderer>();
    if (own && own != renderer) own->SetEnabled(false);
}

void Turret::BuildHead() {
    engine::SpriteRenderer* bodyRenderer = FindBodySprite(GetObject());
    if (!bodyRenderer) return;
    // A copy, because the renderer's sprite is replaced below while the head and tip are still cut
    // from the full picture.
    const engine::Sprite body = *bodyRenderer->sprite;
    const float x0 = body.rect.x;
    const float top = body.rect.y;
    const float w = body.rect.width;
    const float h = body.rect.height;
    const float u = body.pixelsPerUnit;
    const float px = body.pivot.x * w;
    const float py = body.pivot.y * h;
    const float hx = headPivotPx.x;
    const float hy = headPivotPx.y;
    // Rows kept for the base: 64 rows split 29 from the top leave 35. The clamp gives each part at
    // least one row, which needs a sprite of two rows or more.
    const float s = std::clamp(h - static_cast<float>(headSplitFromTop), 1.0f, h - 1.0f);
    const PixelRect tip = boltTipPx;
    // The tip becomes its own object only if there is a draw to show, it lies right of the turning
    // point and the sprite is wide enough: x 35 and width 9 need 44 columns. Otherwise it stays
    // part of the head.
    const bool usesTip = (rotatingHead || squashOnShot) && drawTime > 0.0f && tip.width > 0 &&
                         hx < static_cast<float>(tip.x) && w >= static_cast<float>(std::max(tip.x, tip.x + tip.width));
    // The head cut ends where the tip begins, so the tip is not drawn twice.
    const float b = usesTip ? static_cast<float>(tip.x) : w;

    // The pivot keeps its pixel but is rescaled to the shorter cut, so the base does not shift: 16
    // pixels up is 0.25 of 64 rows and 0.457 of 35.
    bodyRenderer->sprite = CutSprite(body, {x0, top + h - s, w, s}, {px / w, py / s}, "_Base");

    engine::World& world = GetWorld();
    engine::Object& headObject = world.CreateObject("RotatingHead", &bodyRenderer->GetObject());
    // Turning point relative to the body's pivot. hy counts from the top and py from the bottom,
    // hence h - hy - py: 64 - 24 - 16 = 24 pixels, 0.75 units up at 32 per unit.
    headObject.SetLocalPosition({(hx - px) / u, (h - hy - py) / u, 0.0f});
    auto& headSprite = headObject.Add<engine::SpriteRenderer>();
    // The pivot lies on the turning point so that rotation happens around it: with 64 rows, hy 24
    // and s 35 it is 5 rows above the head's bottom edge, 5 / 29.
    headSprite.sprite = CutSprite(body, {x0, top, b, h - s}, {hx / b, (h - hy - s) / (h - s)}, "_Head");
    headSprite.sortingLayer = bodyRenderer->sortingLayer;
    headSprite.sortingOrder = bodyRenderer->sortingOrder + 1;
    head = headObject;
    headRenderer = headSprite;
    headBasePos = headObject.LocalPosition();

    if (usesTip) {
        const auto tipX = static_cast<float>(tip.x);
        const auto tipY = static_cast<float>(tip.y);
        const auto tipW = static_cast<float>(tip.width);
        const auto tipH = static_cast<float>(tip.height);
        engine::Object& tipObject = world.CreateObject("BoltTip", &headObject);
        tipObject.SetLocalPosition({(tipX - hx) / u, (hy - tipY - tipH) / u, 0.0f});
        auto& tipSprite = tipObject.Add<engine::SpriteRenderer>();
        tipSprite.sprite = CutSprite(body, {x0 + tipX, top + tipY, tipW, tipH}, {0.0f, 0.0f}, "_BoltTip");
        tipSprite.sortingLayer = bodyRenderer->sortingLayer;
        tipSprite.sortingOrder = bodyRenderer->sortingOrder + 2;
        boltTip = tipObject;
        boltTipRenderer = tipSprite;
        boltTipBasePos = tipObject.LocalPosition();
    }
    pixelUnit = 1.0f / u;
    auto* own = GetObject().Get<engine::SpriteRenderer>();
    if (own && own != bodyRenderer) own->SetEnabled(false);
    // Starts at the current aim, so a new head does not swing in from 0.
    shownAngle = aimAngle.Get();
    ApplyHeadAngle();
}

void Turret::LateUpdate() {
    if (LootKit::Headless(GetWorld())) return;
    // The squash works without a head, so it comes before the head check.
    if (squashBody.Get()) ApplySquash();
    if (!head.Get()) return;
    const float step = HeadTurnDegreesPerSecond * GetWorld().GetTime().deltaTime;
    const float left = engine::math::DeltaAngle(shownAngle, aimAngle.Get());
    // Snaps once the rest fits in one step, which prevents swinging past the aim. At 60 frames per
    // second a step is 9 degrees. The sum may pass 180, which the angle functions used on it
    // accept.
    shownAngle = std::abs(left) <= step ? aimAngle.Get() : shownAngle + std::copysign(step, left);
    ApplyHeadAngle();
    // Must follow ApplyHeadAngle, whose rotation it reads for the recoil direction.
    ApplyShotAnim();
}

// An aim to the left is mirrored first and then tilted with the opposite sign: 150 becomes flipped
// with rotation -30. Steep aims are capped: -120 gives a tilt of -60, clamped to -40, and so
// rotation 40.
Turret::HeadPose Turret::HeadPoseFor(float shownAngle) {
    const bool isFlipped = std::cos(shownAngle / DegreesPerRadian) < 0.0f;
    const float tilt = std::clamp(WrapDegrees(isFlipped ? 180.0f - shownAngle : shownAngle), -MaxTilt, MaxTilt);
    return {.isFlipped = isFlipped, .rotation = isFlipped ? -tilt : tilt};
}

void Turret::ApplyHeadAngle() {
    engine::Object* headObject = head.Get();
    if (!headObject) return;
    const HeadPose pose = HeadPoseFor(shownAngle);
    if (engine::SpriteRenderer* renderer = headRenderer.Get()) renderer->isFlippedX = pose.isFlipped;
    headObject->SetLocalRotation(pose.rotation);
}

// Drawing sinks to 0.93 and holds there until the next phase. Fired starts at that same 0.93,
// rises to 1.07 in 0.07 s, then swings around 1 with fading strength for 0.3 s, so phases join
// without a jump.
float Turret::SquashFactor(ShotAnim anim, float elapsed, float duration, bool& finished) {
    finished = false;
    switch (anim) {
        case ShotAnim::Fired:
            if (elapsed < SnapTime) return 1.0f - SquashDepth + 2.0f * SquashDepth * elapsed / SnapTime;
            if (elapsed < SnapTime + SettleTime) {
                const float k = (elapsed - SnapTime) / SettleTime;
                // One and a half cosine swings: at k = 1/3 the factor is 1 - 0.07 * 2/3, about
                // 0.953.
                return 1.0f + SquashDepth * (1.0f - k) * std::cos(3.0f * std::numbers::pi_v<float> * k);
            }
            finished = true;
            return 1.0f;
        case ShotAnim::Drawing: {
            // The lower bound avoids division by zero for a draw without duration.
            const float k = std::clamp(elapsed / std::max(duration, 0.01f), 0.0f, 1.0f);
            return 1.0f - SquashDepth * EaseOut(k);
        }
        case ShotAnim::Idle:
            break;
    }
    return 1.0f;
}

Turret::ShotPose Turret::ShotPoseAt(ShotAnim anim, float elapsed, float duration, float drawPixels) {
    switch (anim) {
        case ShotAnim::Fired:
            if (elapsed >= ReloadDelay) return {.finished = true};
            return {.recoil = elapsed < RecoilTime ? 1.0f - elapsed / RecoilTime : 0.0f, .isTipShown = false};
        case ShotAnim::Drawing: {
            const float k = std::clamp(elapsed / std::max(duration, 0.01f), 0.0f, 1.0f);
            return {.pull = -drawPixels * EaseOut(k)};
        }
        case ShotAnim::Idle:
            break;
    }
    return {};
}

void Turret::ApplySquash() {
    engine::Object* body = squashBody.Get();
    if (!body) return;
    bool finished = false;
    const float f = SquashFactor(anim, Now() - animStart, animDuration, finished);
    if (finished) anim = ShotAnim::Idle;
    // Passes the stored base scale and position, not the current ones, so the factor does not
    // build up from frame to frame.
    SquashBody(*body, squashBaseScale, squashBasePos, squashHalfHeight, f);
}

void Turret::ApplyShotAnim() {
    engine::Object* headObject = head.Get();
    if (!headObject) return;
    const ShotPose pose = ShotPoseAt(anim, Now() - animStart, animDuration, drawPixels);
    if (pose.finished) anim = ShotAnim::Idle;
    const bool isFlipped = HeadPoseFor(shownAngle).isFlipped;
    const float radians = headObject->LocalRotation() / DegreesPerRadian;
    // The picture points right unless flipped, so backward is against its local x axis, and along
    // it when flipped. Aim 150 has rotation -30 and gives (0.87, -0.5), exactly opposite the aim.
    const float backX = isFlipped ? 1.0f : -1.0f;
    const engine::Vec3 backward{std::cos(radians) * backX, std::sin(radians) * backX, 0.0f};
    headObject->SetLocalPosition(headBasePos + backward * (pose.recoil * pixelUnit));
    engine::Object* tip = boltTip.Get();
    if (!tip) return;
    // The flip mirrors only the renderer's picture, not child positions, so the tip's x is negated
    // here. The rotation it does inherit from the head.
    const float side = isFlipped ? -1.0f : 1.0f;
    tip->SetLocalPosition({side * (boltTipBasePos.x + pose.pull * pixelUnit), boltTipBasePos.y, 0.0f});
    if (engine::SpriteRenderer* renderer = boltTipRenderer.Get()) {
        renderer->isFlippedX = isFlipped;
        renderer->SetEnabled(pose.isTipShown);
    }
}

}  // namespace game
