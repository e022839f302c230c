// What clients show of a hit, a heal, a miss or a death: numbers, sparks, flash, recoil, hit stop,
// shake, the hit marker and sounds. A headless process shows none of it.
#include "engine/anim/Animator.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/math/MathUtil.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include "game/audio/GameAudio.hpp"
#include "game/combat/CameraShake.hpp"
#include "game/combat/CombatFX.hpp"
#include "game/combat/Health.hpp"
#include "game/drop_loot/LootKit.hpp"
#include "game/layer_sorting/YSortRoot.hpp"
#include "game/ui/UICombatIndicators.hpp"

#include <algorithm>
#include <string>
#include <utility>

namespace game {
namespace {

// Recoil distances are given in pixels; dividing by this turns them into world units, so 32 pixels
// make one unit.
constexpr float PixelsPerUnit = 32.0f;
constexpr float FlashCap = 0.1f;
constexpr double RecoilHoldSeconds = 0.06;
constexpr double RecoilReturnSeconds = 0.05;

// Rounds to the nearest 1/32 unit. A 3 pixel recoil along a diagonal gives about 2.12 pixels on
// each axis, which becomes 2 pixels, or 0.0625 units.
float SnapToPixel(float value) { return engine::math::Round(value * PixelsPerUnit) / PixelsPerUnit; }

constexpr engine::Color Rgb(int red, int green, int blue) {
    return {static_cast<float>(red) / 255.0f, static_cast<float>(green) / 255.0f, static_cast<float>(blue) / 255.0f,
            1.0f};
}

constexpr engine::Vec2 Up{0.0f, 1.0f};
constexpr engine::Vec2 Down{0.0f, -1.0f};
constexpr engine::Vec2 WardSparksAbove{0.0f, 0.9f};

/// One spark a set flag, in this order; haste rises as dust from the feet instead.
struct StatusSpark {
    Health::Status status;
    engine::Vec2 offset;
    engine::Vec2 direction;
    engine::Color color;
};
// Haste leaves its offset and direction empty because EmitStatusSparks takes only the colour from
// its row.
constexpr StatusSpark StatusSparks[] = {
    {Health::Status::Poison, {0.0f, 0.0f}, Up, Rgb(123, 216, 90)},
    {Health::Status::Burn, {0.1f, 0.0f}, Up, Rgb(255, 154, 60)},
    {Health::Status::Frost, {-0.1f, 0.0f}, Down, Rgb(143, 212, 255)},
    {Health::Status::Haste, {}, {}, Rgb(255, 240, 154)},
    {Health::Status::Guard, {0.0f, 0.0f}, Up, Rgb(200, 208, 232)},
    {Health::Status::Might, {0.0f, 0.15f}, Up, Rgb(255, 90, 74)},
};

}  // namespace

bool Health::IsLocalBody() const { return IsLocalPlayer(); }

void Health::LateUpdate() {
    if (!IsClientActive() || statusFlags.Get() == 0 || !IsAlive() || LootKit::Headless(GetWorld())) return;
    statusFxTimer -= GetWorld().GetTime().deltaTime;
    if (statusFxTimer > 0.0f) return;
    // Set afresh instead of added to, so a frame of half a second gives one batch of sparks and
    // not several to catch up.
    statusFxTimer = StatusFxInterval;
    EmitStatusSparks();
}

void Health::EmitStatusSparks() {
    engine::World& world = GetWorld();
    const engine::Vec2 body = GetObject().Position().XY();
    // One random point is shared by the whole batch; the offsets in the table then keep burn 0.1
    // to the right and frost 0.1 to the left of it when several flags are set.
    const engine::Vec2 base = body + engine::Vec2{world.random.Range(-0.3f, 0.3f), world.random.Range(0.2f, 0.9f)};
    for (const StatusSpark& spark : StatusSparks) {
        if (!HasStatus(spark.status)) continue;
        if (spark.status == Status::Haste) {
            CombatFX::Puff(world, body, 1, spark.color);
        } else {
            CombatFX::Sparks(world, base + spark.offset, spark.direction, 1, spark.color);
        }
    }
}

void Health::ShowBoneWardBreak() {
    engine::World& world = GetWorld();
    if (LootKit::Headless(world)) return;
    const engine::Vec3 body = GetObject().Position();
    CombatFX::Sparks(world, body.XY() + WardSparksAbove, Up, WardSparkCount, WardSparkColor);
    GameAudio::PlayAt(world, "ward_block", body, 0.7f, 0.1f);
}

// Chooses number, colour and sound by the kind of popup. A heal or a miss returns from its case,
// because nothing struck the body; damage and crits leave the switch and go on to the hit marker
// and the impact.
void Health::ShowDamageFeedback(int amount, DamagePopup::PopupType popupType, engine::Vec2 hitFrom) {
    engine::World& world = GetWorld();
    if (LootKit::Headless(world)) return;
    const engine::Vec3 body = GetObject().Position();
    // The sideways jitter of up to 0.15 keeps numbers from quick successive hits from lying
    // exactly on top of each other.
    const engine::Vec2 numberAt = body.XY() + engine::Vec2{world.random.Range(-0.15f, 0.15f), numberHeight};
    const bool isLocal = IsLocalBody();
    const std::string count = std::to_string(amount);
    switch (popupType) {
        case DamagePopup::PopupType::Crit:
            CombatFX::ShowNumber(world, numberAt, count + "!", CritColor, true);
            GameAudio::PlayAt(world, "crit", body, 0.85f, 0.04f);
            break;
        case DamagePopup::PopupType::Heal:
            CombatFX::ShowNumber(world, numberAt, "+" + count, HealColor, false);
            GameAudio::PlayAt(world, "heal", body, 0.5f, 0.03f);
            return;
        case DamagePopup::PopupType::Miss:
            CombatFX::ShowNumber(world, numberAt, "MISS", MissColor, false);
            GameAudio::PlayAt(world, "miss", body, 0.5f, 0.1f);
            return;
        case DamagePopup::PopupType::Damage:
            CombatFX::ShowNumber(world, numberAt, count, isLocal ? HurtColor : DamageColor, false);
            if (isLocal)
                GameAudio::Play(world, "hurt", 0.7f, 0.06f);
            else
                GameAudio::PlayAt(world, "hit", body, 0.6f, 0.1f);
            break;
    }
    if (isLocal) UICombatIndicators::ShowHit(world, hitFrom);
    ShowHitImpact(popupType == DamagePopup::PopupType::Crit, isLocal, hitFrom);
}

void Health::ShowHitImpact(bool isCrit, bool isLocal, engine::Vec2 hitFrom) {
    engine::World& world = GetWorld();
    const engine::Vec2 body = GetObject().Position().XY();
    CombatFX::Sparks(world, body + engine::Vec2{0.0f, 0.2f}, body - hitFrom, isCrit ? 7 : 4,
                     isCrit ? CritColor : engine::Color::White);
    if (!bloodParticle.empty()) world.Instantiate(bloodParticle, GetObject().Position());
    // The running flash has to end first: left alive, it would reach its own end during the new
    // one and turn the sprites back too early.
    StopCoroutine(flashRoutine);
    flashRoutine = StartCoroutine(FlashFeedback());
    // Unlike flash and recoil, a running hit stop is not restarted; a second crit during it leaves
    // its length unchanged.
    if (isCrit) StartCoroutine(HitStop(CritHitStop));
    // A hit from the body's own position has no direction to normalise, so within 0.01 units there
    // is no recoil. Otherwise the push points away from the source, 3 pixels by default and 5.1
    // for a crit.
    if ((body - hitFrom).SqrLength() > 0.0001f) {
        StopCoroutine(recoilRoutine);
        recoilRoutine = StartCoroutine(Recoil((body - hitFrom).Normalized(), isCrit ? recoilPixels * CritRecoilFactor : recoilPixels));
    }
    if (!isLocal) return;
    if (CameraShake* shake = CameraShake::Find(world)) {
        if (isCrit)
            shake->Shake(1.0f, 0.15f);
        else
            shake->Shake(0.6f, 0.12f);
    }
}

void Health::ShowDeathFeedback() {
    engine::World& world = GetWorld();
    if (LootKit::Headless(world)) return;
    const engine::Vec3 body = GetObject().Position();
    CombatFX::Puff(world, body.XY(), 8, DeathDustColor);
    GameAudio::PlayAt(world, "death", body, 0.75f, 0.04f);
}

// The sprites flash white for a moment; the flash stands for the hit-flash material.
engine::Task Health::FlashFeedback() {
    renderers.clear();
    for (engine::SpriteRenderer* renderer : GetObject().GetAllInChildren<engine::SpriteRenderer>(true)) {
        renderers.emplace_back(renderer);
        // Disabled renderers are listed but not whitened. The list goes into a member that each
        // flash rebuilds, so a sprite left white by a stopped flash is found again and reset by
        // the next one if it is still a child.
        if (renderer->IsEnabled()) renderer->isFlashWhite = true;
    }
    co_await engine::Seconds(std::min(flashTime, FlashCap));
    // The wait gives sprites time to be destroyed, so each handle is resolved again before use.
    for (const auto& renderer : renderers)
        if (engine::SpriteRenderer* alive = renderer.Get()) alive->isFlashWhite = false;
    flashRoutine = {};
}

// Finds the child that carries the sorting component and remembers it with its rest position. The
// position is read only when the target is first found, before any recoil has moved it; reading it
// again during a recoil would take the shifted place as rest and let the sprite drift. If the
// sorter sits on the body itself the result is null, since shifting it would move the whole object
// and not just its picture.
engine::Object* Health::FindRecoilTarget() {
    if (engine::Object* found = recoilTarget.Get()) return found;
    auto* sorter = GetObject().GetInChildren<YSortRoot>(true);
    if (sorter == nullptr || &sorter->GetObject() == &GetObject()) return nullptr;
    recoilTarget = engine::Handle<engine::Object>(&sorter->GetObject());
    recoilBase = sorter->GetObject().LocalPosition();
    return &sorter->GetObject();
}

// Moves the picture out, halfway back and home. With direction (1, 0) and 3 pixels it stands
// 0.09375 units to the right for 0.06 seconds, then 0.046875 for 0.05 seconds, then at recoilBase.
// Each step is measured from recoilBase and not from the present place, so a recoil that replaces
// an unfinished one still ends at rest.
engine::Task Health::Recoil(engine::Vec2 dir, float pixels) {
    if (FindRecoilTarget() == nullptr) co_return;
    const engine::Vec2 offset{SnapToPixel(dir.x * pixels / PixelsPerUnit), SnapToPixel(dir.y * pixels / PixelsPerUnit)};
    const auto place = [this](engine::Vec2 by) {
        // Resolved at every step because the target may vanish during a wait; z keeps its rest
        // value.
        if (engine::Object* target = recoilTarget.Get()) target->SetLocalPosition({recoilBase.x + by.x, recoilBase.y + by.y, recoilBase.z});
    };
    place(offset);
    co_await engine::Seconds(RecoilHoldSeconds);
    place(offset * 0.5f);
    co_await engine::Seconds(RecoilReturnSeconds);
    place({});
    recoilRoutine = {};
}

engine::Task Health::HitStop(float seconds) {
    // A second stop would record the speed 0 set by the first and later restore that, leaving the
    // animators frozen.
    if (hitStopped) co_return;
    hitStopped = true;
    // Holds the speed each animator had, which need not be 1. A speed set by other code during the
    // stop is overwritten when these are put back.
    std::vector<std::pair<engine::Handle<engine::Animator>, float>> speeds;
    for (engine::Animator* animator : GetObject().GetAllInChildren<engine::Animator>(true)) {
        speeds.emplace_back(engine::Handle<engine::Animator>(animator), animator->Speed());
        animator->SetSpeed(0.0f);
    }
    co_await engine::Seconds(seconds);
    for (const auto& [animator, speed] : speeds)
        if (engine::Animator* alive = animator.Get()) alive->SetSpeed(speed);
    hitStopped = false;
}

}  // namespace game
