/*
 * Turns the cyclops's synchronised state into one picture per frame. Awake finds the AI and the
 * sprite, and Start loads the sheet, or disables the component when the process is headless or
 * there is no sprite. LateUpdate then measures how far the object moved, packs that with the AI's
 * start times into a Moment and lets PoseAt choose tint, scale and lift. PoseAt and FacingAfter
 * work from their arguments alone; what carries over between frames is the last position and the
 * facing.
 */
#include "game/monsters/CyclopsVisual.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"

#include "game/drop_loot/LootKit.hpp"
#include "game/monsters/CyclopsAI.hpp"
#include "game/monsters/Monster.hpp"
#include "game/player/Player.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace game {
namespace {

constexpr float Pi = std::numbers::pi_v<float>;
constexpr float MaxPhase = 10.0f;
constexpr float SideRatio = 0.6f;
constexpr float MinWindup = 0.1f;
constexpr float CrouchSeconds = 0.75f;
constexpr float WalkRate = 5.0f;
constexpr engine::Vec2 GuardianTint{0.78f, 0.5f};
constexpr engine::Vec2 CrouchFlash{0.4f, 0.35f};
constexpr engine::Vec2 WideScale{2.2f, 1.7f};
constexpr engine::Vec2 TallScale{1.84f, 2.2f};
constexpr float LeapHeight = 2.2f;
constexpr float WindupRise = 0.35f;
constexpr float StepBounce = 0.06f;

float SnapToPixel(float value) { return std::nearbyint(value * 32.0f) / 32.0f; }

}  // namespace

CyclopsVisual::Pose CyclopsVisual::PoseAt(const Moment& moment) {
    const float tau = moment.tau;
    // The times are subtracted as doubles before the cast, so a large clock value costs no
    // precision. The 0.1 s minimum keeps a zero wind-up from dividing by zero.
    const float w = static_cast<float>(moment.now - moment.windupStart) / std::max(moment.windup, MinWindup);
    const bool isWinding = w >= 0.0f && w < 1.0f;
    const auto l = static_cast<float>(moment.now - moment.leapStart);
    const bool isCrouching = l >= 0.0f && l < CrouchSeconds;
    // Runs from 0 to 1 in the half second after the crouch, so a leap takes 1.25 s in all and
    // peaks 1 s after its start.
    const float a = 2.0f * (l - CrouchSeconds);
    const bool isAirborne = a >= 0.0f && a < 1.0f;
    const engine::Vec2 base = moment.isGuardian ? GuardianTint : engine::Vec2{1.0f, 1.0f};
    const float f = std::clamp(0.5f * std::sin(30.0f * tau) + 0.5f, 0.0f, 1.0f);
    if (isCrouching) {
        const engine::Vec2 tint = base + (CrouchFlash - base) * f;
        return {tint.x, tint.y, WideScale, 0.0f, true};
    }
    if (isAirborne) return {base.x, base.y, TallScale, LeapHeight * std::sin(Pi * a), true};
    if (isWinding) {
        // This tint leaves out the guardian's base colour. The rise reaches its full 0.35 at w =
        // 0.8 and holds there until the wind-up ends.
        return {1.0f - 0.45f * f, 1.0f - 0.5f * f, TallScale,
                WindupRise * std::sin(Pi / 2.0f * std::min(1.25f * w, 1.0f)), true};
    }
    const float bounce = moment.isMoving ? StepBounce * std::abs(std::sin(5.0f * Pi * tau)) : 0.0f;
    return {base.x, base.y, {Size, Size}, bounce, false};
}

int CyclopsVisual::FacingAfter(engine::Vec3 delta, int current, float minMove) {
    if (delta.x * delta.x + delta.y * delta.y + delta.z * delta.z <= minMove) return current;
    // A move of (0.4, 0.5) turns right because 0.4 >= 0.3, while (0.2, 0.5) turns up.
    if (std::abs(delta.x) >= SideRatio * std::abs(delta.y)) return delta.x < 0.0f ? Left : Right;
    return delta.y >= 0.0f ? Up : Down;
}

void CyclopsVisual::Awake() {
    ai = GetObject().Get<CyclopsAI>();
    if (!body.Get()) body = GetObject().GetInChildren<engine::SpriteRenderer>(true);
    // The lift is added to this rest position each frame, not to the current one, so it cannot
    // build up.
    if (body.Get()) bodyBase = body->GetObject().LocalPosition();
    animOffset = MaxPhase * GetWorld().random.Value();
}

void CyclopsVisual::Start() {
    if (LootKit::Headless(GetWorld()) || !body.Get()) {
        SetEnabled(false);
        return;
    }
    frames = PetSprites::GetPath(GetWorld(), SheetPath);
    lastPos = GetObject().Position();
}

void CyclopsVisual::SetTint(engine::Color color) {
    if (engine::SpriteRenderer* picture = body.Get()) picture->color = color.WithAlpha(picture->color.a);
}

void CyclopsVisual::LateUpdate() {
    const CyclopsAI* brain = ai.Get();
    engine::SpriteRenderer* picture = body.Get();
    if (!frames || frames->size() < 16 || !brain || !picture) return;
    const engine::Vec3 position = GetObject().Position();
    const engine::Vec3 delta = position - lastPos;
    lastPos = position;
    const bool isMoving = delta.x * delta.x + delta.y * delta.y + delta.z * delta.z > MinMove;
    dir = FacingAfter(delta, dir);
    const Monster* core = GetObject().Get<Monster>();
    const Moment moment{.now = core ? core->NetworkNow() : 0.0,
                        .windupStart = brain->windupStart.Get(),
                        .windup = brain->Windup(),
                        .leapStart = brain->leapStart.Get(),
                        .isGuardian = brain->isGuardian.Get(),
                        .isMoving = isMoving,
                        .tau = static_cast<float>(GetWorld().GetTime().time) + animOffset};
    const Pose pose = PoseAt(moment);
    const int step = isMoving && !pose.isStill ? static_cast<int>(std::floor(WalkRate * moment.tau)) % 4 : 0;
    // Each facing owns four consecutive frames: Left (2) at step 1 is frame 9. The highest index
    // is 3 + 4 * 3 = 15, hence the check for 16 frames above.
    picture->sprite = (*frames)[static_cast<std::size_t>(step + 4 * dir)];
    SetTint({1.0f, pose.green, pose.blue, 1.0f});
    picture->GetObject().SetLocalScale({pose.scale.x, pose.scale.y, 1.0f});
    picture->GetObject().SetLocalPosition({SnapToPixel(bodyBase.x), SnapToPixel(bodyBase.y + pose.lift), bodyBase.z});
}

}  // namespace game
