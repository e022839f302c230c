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

constexpr float PixelsPerUnit = 32.0f;
constexpr float FlashCap = 0.1f;
constexpr double RecoilHoldSeconds = 0.06;
constexpr double RecoilReturnSeconds = 0.05;

float SnapToPixel(float value) { return engine::math::Round(value * PixelsPerUnit) / PixelsPerUnit; }

}  // namespace

bool Health::IsLocalBody() const { return IsLocalPlayer(); }

void Health::ShowDamageFeedback(int amount, DamagePopup::PopupType popupType, engine::Vec2 hitFrom) {
    engine::World& world = GetWorld();
    if (LootKit::Headless(world)) return;
    const engine::Vec3 body = GetObject().Position();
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
    StopCoroutine(flashRoutine);
    flashRoutine = StartCoroutine(FlashFeedback());
    if (isCrit) StartCoroutine(HitStop(CritHitStop));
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
        if (renderer->IsEnabled()) renderer->isFlashWhite = true;
    }
    co_await engine::Seconds(std::min(flashTime, FlashCap));
    for (const auto& renderer : renderers)
        if (engine::SpriteRenderer* alive = renderer.Get()) alive->isFlashWhite = false;
    flashRoutine = {};
}

engine::Object* Health::FindRecoilTarget() {
    if (engine::Object* found = recoilTarget.Get()) return found;
    auto* sorter = GetObject().GetInChildren<YSortRoot>(true);
    if (sorter == nullptr || &sorter->GetObject() == &GetObject()) return nullptr;
    recoilTarget = engine::Handle<engine::Object>(&sorter->GetObject());
    recoilBase = sorter->GetObject().LocalPosition();
    return &sorter->GetObject();
}

engine::Task Health::Recoil(engine::Vec2 dir, float pixels) {
    if (FindRecoilTarget() == nullptr) co_return;
    const engine::Vec2 offset{SnapToPixel(dir.x * pixels / PixelsPerUnit), SnapToPixel(dir.y * pixels / PixelsPerUnit)};
    const auto place = [this](engine::Vec2 by) {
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
    if (hitStopped) co_return;
    hitStopped = true;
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
