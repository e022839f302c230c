#pragma once

#include "engine/core/Handle.hpp"
#include "engine/math/Vector.hpp"

#include "game/placeables/Placeable.hpp"

#include <cstdint>
#include <string>

namespace engine {
class Object;
class SpriteRenderer;
}  // namespace engine

namespace game {

/// A placed turret: every scan it aims at the nearest living enemy player of its match in range,
/// else the nearest monster of that match, and shoots a bolt of the placing player with a lead on
/// the target's motion. Clients draw it as a ballista whose crossbow turns and draws, or as a
/// tower that squashes and springs, as the template chooses.
class Turret final : public Placeable {
public:
    enum class ShotAnim : std::uint8_t { Idle = 0, Drawing = 1, Fired = 2 };

    /// A pixel rectangle of the body sprite, y from the top.
    struct PixelRect {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };

    // The phases of RpcShotAnim.
    static constexpr std::uint8_t DrawPhase = 0;
    static constexpr std::uint8_t ShotPhase = 1;
    static constexpr std::uint8_t CancelPhase = 2;

    static constexpr float ScanInterval = 0.25f;
    static constexpr float SquashDepth = 0.07f;
    static constexpr float SnapTime = 0.07f;
    static constexpr float SettleTime = 0.3f;
    static constexpr float RecoilTime = 0.08f;
    static constexpr float ReloadDelay = 0.35f;
    static constexpr float MaxTilt = 40.0f;
    static constexpr float HeadTurnDegreesPerSecond = 540.0f;
    /// The aim is resent only when it is off by more than this.
    static constexpr float AimResendDegrees = 3.0f;
    /// Shots aim this far above the target's feet.
    static constexpr float AimHeight = 0.3f;
    static constexpr float LifetimeReach = 1.25f;
    static constexpr float MonsterCacheSeconds = 0.5f;

    Turret();

    // Set on the template.
    /// The object made for each shot; it carries a ThrowableWeapon.
    std::string projectilePrefab;
    /// Where shots start and ranges are measured from; the turret itself when unset.
    engine::Handle<engine::Object> firePoint;
    float range = 6.0f;
    float fireInterval = 2.0f;
    int damage = 10;
    float projectileSpeed = 9.0f;
    bool rotatingHead = false;
    int headSplitFromTop = 29;
    engine::Vec2 headPivotPx{17.0f, 24.0f};
    float drawTime = 0.5f;
    PixelRect boltTipPx{.x = 35, .y = 15, .width = 9, .height = 8};
    float drawPixels = 3.0f;
    bool squashOnShot = false;

    // Synchronised, after the placeable's values.
    net::SyncLevel level{this};
    /// Degrees, 0 along +x, counter-clockwise.
    net::SyncVar<float> aimAngle{this, 0.0f};

    // Server
    float nextShotTime = 0.0f;
    float drawingUntil = -1.0f;

    [[nodiscard]] float EffectRadius() const override { return range; }
    [[nodiscard]] engine::Color RingColor() const override { return {1.0f, 0.55f, 0.35f, 1.0f}; }
    [[nodiscard]] float DrawTime() const;
    [[nodiscard]] engine::Vec2 FirePosition() const;

    void LateUpdate() override;

    /// Server: the nearest enemy player in range, else the nearest monster; its velocity in `velocity`.
    [[nodiscard]] engine::Object* FindTarget(engine::Vec2& velocity);
    /// Server: the nearest living, risen monster of that match (any match for a negative id) in range.
    [[nodiscard]] engine::Object* FindMonster(engine::Vec2 origin, int matchId, engine::Vec2& velocity);
    /// Server: one bolt toward the target, led by its velocity over the flight time.
    void Fire(engine::Object& target, engine::Vec2 targetVelocity);
    /// 0: a draw starts; 1: a shot after a draw; anything else: a draw ends without a target.
    void RpcShotAnim(std::uint8_t phase);

    /// The aim angle to send for a target at `wanted` degrees: unchanged within 3 degrees.
    [[nodiscard]] static float NextAim(float current, float wanted);
    /// How the head is drawn at an aim: mirrored to the left, tilted at most 40 degrees.
    struct HeadPose {
        bool isFlipped = false;
        float rotation = 0.0f;
    };
    [[nodiscard]] static HeadPose HeadPoseFor(float shownAngle);
    /// The tower's height factor `elapsed` seconds into the animation; `finished` when a shot has settled.
    [[nodiscard]] static float SquashFactor(ShotAnim anim, float elapsed, float duration, bool& finished);
    /// The ballista's head recoil and bolt-tip pull in pixels and whether the tip shows.
    struct ShotPose {
        float recoil = 0.0f;
        float pull = 0.0f;
        bool isTipShown = true;
        bool finished = false;
    };
    [[nodiscard]] static ShotPose ShotPoseAt(ShotAnim anim, float elapsed, float duration, float drawPixels);

    [[nodiscard]] ShotAnim Anim() const { return anim; }
    [[nodiscard]] float ShownAngle() const { return shownAngle; }
    [[nodiscard]] engine::Object* Head() const { return head.Get(); }
    [[nodiscard]] engine::Object* BoltTip() const { return boltTip.Get(); }

protected:
    [[nodiscard]] float Interval() const override { return ScanInterval; }
    void ApplyPlacedVisual(bool isPlaced) override;
    void PerformAction() override;

private:
    [[nodiscard]] float Now() const;
    void BuildHead();
    void FindSquashBody();
    void ApplyHeadAngle();
    void ApplySquash();
    void ApplyShotAnim();

    // Client
    ShotAnim anim = ShotAnim::Idle;
    float animStart = 0.0f;
    float animDuration = 0.0f;
    float shownAngle = 0.0f;
    engine::Handle<engine::Object> head;
    engine::Handle<engine::SpriteRenderer> headRenderer;
    engine::Handle<engine::Object> boltTip;
    engine::Handle<engine::SpriteRenderer> boltTipRenderer;
    engine::Vec3 headBasePos;
    engine::Vec3 boltTipBasePos;
    engine::Handle<engine::Object> squashBody;
    engine::Vec3 squashBaseScale{1.0f, 1.0f, 1.0f};
    engine::Vec3 squashBasePos;
    float squashHalfHeight = 0.0f;
    float pixelUnit = 1.0f / 32.0f;
};

}  // namespace game
