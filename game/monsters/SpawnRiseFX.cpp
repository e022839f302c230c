/*
 * Start finds the visual, hides the canvases, measures the feet, makes the hole and flattens the
 * body, in that order: the hole's place needs the feet, and the feet must be measured at full
 * size. LateUpdate then derives the age t from the monster's synchronised times and passes it to
 * the ground or the sky motion, which compute each pose afresh from the stored base scale and
 * position. Once t reaches the rise's length, Finish runs once and FadeHole removes first the hole
 * and then this component.
 */
#include "game/monsters/SpawnRiseFX.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/render/SortingGroup.hpp"

#include "game/audio/GameAudio.hpp"
#include "game/combat/CombatFX.hpp"
#include "game/drop_loot/LootKit.hpp"
#include "game/monsters/Monster.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace game {
namespace {

constexpr engine::Color HoleColor{0.12f, 0.08f, 0.05f, 1.0f};
constexpr float HoleAlpha = 0.75f;
constexpr float HoleBaseScale = 0.6f;
constexpr float HoleGrowth = 0.5f;
constexpr float ShadowAlpha = 0.35f;
constexpr float ShadowBaseScale = 0.3f;
constexpr float ShadowGrowth = 0.6f;
constexpr float GrowthEnd = 0.55f;
constexpr float MinGrowth = 0.1f;
constexpr float EmergeAt = 0.05f;
constexpr float ShakeUntil = 0.7f;
constexpr float ShakeSpeed = 45.0f;
constexpr float Pixel = 1.0f / 32.0f;
constexpr float MinSquash = 0.05f;
constexpr float Squash = 0.35f;
constexpr float NoSpriteFeet = 0.5f;
constexpr float RiseVolume = 0.6f;
constexpr float RisePitchVariance = 0.1f;
constexpr float SplatVolume = 0.5f;
constexpr float SplatPitchVariance = 0.15f;
constexpr int FirstPuff = 5;
constexpr int EmergePuff = 8;
constexpr int EmergeSparks = 6;
constexpr int SplatPuff = 6;
constexpr float SparkLift = 0.1f;

bool HasSpriteBelow(const engine::Object& object) {
    return object.GetInChildren<engine::SpriteRenderer>(true) != nullptr;
}

}  // namespace

float SpawnRiseFX::EaseOutBack(float u) {
    // v runs from -1 to 0, so the result starts at 1 - 2.4 + 1.4 = 0 and ends at 1. The peak is
    // about 1.07 near u = 0.61.
    const float v = u - 1.0f;
    return 1.0f + 2.4f * v * v * v + 1.4f * v * v;
}

float SpawnRiseFX::ShakeAt(float t, float u) {
    if (u >= ShakeUntil) return 0.0f;
    // Rounding the sine leaves -1, 0 or 1, so the body jumps by whole pixels: t = 0.4 gives
    // sin(18) = -0.75 and thus one pixel to the left.
    return std::nearbyint(std::sin(ShakeSpeed * t)) * Pixel;
}

engine::Object* SpawnRiseFX::FindVisual() const {
    engine::Object& object = GetObject();
    // A sorting group on the monster's own object is passed over, since scaling that object would
    // also squash its other children, the hole among them.
    if (auto* group = object.GetInChildren<engine::SortingGroup>(true); group && &group->GetObject() != &object) {
        return &group->GetObject();
    }
    for (engine::Object* child : object.Children()) {
        if (HasSpriteBelow(*child) && !child->Get<engine::ui::Canvas>()) return child;
    }
    return nullptr;
}

void SpawnRiseFX::Start() {
    monster = GetObject().Get<Monster>();
    visual = FindVisual();
    // Only this component goes; the monster's object stays as it is.
    if (!monster.Get() || !visual.Get()) {
        GetWorld().Destroy(*this);
        return;
    }
    HideCanvases();
    baseScale = visual->LocalScale();
    basePos = visual->LocalPosition();
    MeasureFeet();
    MakeHole();
    Apply(0.0f, 0.0f);
}

void SpawnRiseFX::HideCanvases() {
    for (engine::ui::Canvas* canvas : GetObject().GetAllInChildren<engine::ui::Canvas>(true)) {
        canvases.emplace_back(canvas);
        // Kept at the same index as the handle, so that Finish turns on only those canvases that
        // were on before.
        canvasWasOn.push_back(canvas->IsEnabled());
        canvas->SetEnabled(false);
    }
}

void SpawnRiseFX::MeasureFeet() {
    bool isAny = false;
    engine::Vec2 low;
    engine::Vec2 high;
    for (const engine::SpriteRenderer* renderer : visual->GetAllInChildren<engine::SpriteRenderer>()) {
        if (!renderer->sprite || !renderer->IsEnabled()) continue;
        const engine::Rect bounds = renderer->Bounds();
        // The first box is taken as it is; joining it with the zero vectors would stretch the area
        // to the world's origin.
        low = isAny ? engine::Vec2{std::min(low.x, bounds.x), std::min(low.y, bounds.y)} : bounds.Min();
        high = isAny ? engine::Vec2{std::max(high.x, bounds.Max().x), std::max(high.y, bounds.Max().y)} : bounds.Max();
        isAny = true;
    }
    if (!isAny) {
        feet = basePos.y - NoSpriteFeet;
        return;
    }
    const engine::Vec3 bottom{(low.x + high.x) * 0.5f, low.y, 0.0f};
    const engine::Object* space = visual->Parent() ? visual->Parent() : &GetObject();
    // Bounds are in world space, but the visual's local position is relative to its parent, so the
    // feet are stored in the parent's space.
    feet = space->InverseTransformPoint(bottom).y;
}

engine::Vec2 SpawnRiseFX::HoleAt() const {
    const engine::Object* space = visual->Parent() ? visual->Parent() : &GetObject();
    // Uses the stored base position, not the current one, so the falling or shaking body does not
    // carry the hole's place along.
    return space->TransformPoint({basePos.x, feet, 0.0f}).XY();
}

void SpawnRiseFX::MakeHole() {
    engine::Object& object = GetWorld().CreateObject(HoleName, &GetObject());
    auto& renderer = object.Add<engine::SpriteRenderer>();
    renderer.sprite = LootKit::Get(GetWorld(), "loot_glow");
    renderer.SetSortingLayerName("Default");
    renderer.sortingOrder = HoleOrder;
    // Invisible until SetHole gives it a colour in the first update with t at or above 0.
    renderer.color = engine::Color::Clear;
    const engine::Vec2 at = HoleAt();
    object.SetPosition(LootKit::Snap(engine::Vec3{at.x, at.y, 0.0f}));
    hole = &renderer;
}

void SpawnRiseFX::Apply(float s, float shakeX) {
    engine::Object* target = visual.Get();
    if (!target) return;
    target->SetLocalScale({baseScale.x, std::max(s, 0.0f) * baseScale.y, baseScale.z});
    // Moves the pivot so that the feet stay put. With the base at 0, feet at -0.5 and s = 0.4, the
    // pivot goes to -0.3 and the scaled feet lie at -0.3 - 0.2 = -0.5.
    target->SetLocalPosition({basePos.x + shakeX, basePos.y + (1.0f - s) * (feet - basePos.y), basePos.z});
}

void SpawnRiseFX::SetHole(engine::Color color, float scale) {
    engine::SpriteRenderer* renderer = hole.Get();
    if (!renderer) return;
    renderer->color = color;
    renderer->GetObject().SetLocalScale({scale, scale, 1.0f});
}

void SpawnRiseFX::LateUpdate() {
    const Monster* core = monster.Get();
    if (!visual.Get() || !core) return;
    const float t = static_cast<float>(core->NetworkNow() - core->riseStart.Get());
    const float dur = static_cast<float>(core->riseUntil.Get() - core->riseStart.Get());
    if (core->riseFromSky.Get()) {
        UpdateSky(t, dur);
    } else {
        UpdateGround(t, dur);
    }
    if (t < dur) return;
    // A negative doneTime means not finished yet. The motion updates keep running during the fade.
    if (doneTime < 0.0) Finish();
    FadeHole();
}

void SpawnRiseFX::Finish() {
    doneTime = GetWorld().GetTime().time;
    visual->SetLocalScale(baseScale);
    visual->SetLocalPosition(basePos);
    for (std::size_t index = 0; index < canvases.size(); ++index) {
        if (engine::ui::Canvas* canvas = canvases[index].Get()) canvas->SetEnabled(canvasWasOn[index]);
    }
}

void SpawnRiseFX::FadeHole() {
    const float f = static_cast<float>((GetWorld().GetTime().time - doneTime) / static_cast<double>(HoleFade));
    // The motion update has just set the hole's full alpha in this frame, so the factor does not
    // pile up: 0.3 s after the end a ground hole has 0.75 * 0.5 = 0.375.
    if (engine::SpriteRenderer* renderer = hole.Get()) renderer->color.a *= std::clamp(1.0f - f, 0.0f, 1.0f);
    if (f < 1.0f) return;
    if (engine::SpriteRenderer* renderer = hole.Get()) GetWorld().Destroy(renderer->GetObject());
    GetWorld().Destroy(*this);
}

void SpawnRiseFX::UpdateGround(float t, float dur) {
    if (t < 0.0f) {
        Apply(0.0f, 0.0f);
        return;
    }
    engine::World& world = GetWorld();
    const engine::Vec2 holeAt = hole.Get() ? hole->GetObject().Position().XY() : HoleAt();
    // The flags make sound and dust happen once each. A client that joins halfway still gets them,
    // all in its first update.
    if (!started) {
        started = true;
        GameAudio::PlayAt(world, "monster_rise", GetObject().Position(), RiseVolume, RisePitchVariance);
        CombatFX::Puff(world, holeAt, FirstPuff, Dirt.ToColor());
    }
    const float a = std::clamp(t / HoleOpening, 0.0f, 1.0f);
    // Halfway through the opening, at 0.175 s, the alpha is 0.375 and the scale 0.85.
    SetHole(HoleColor.WithAlpha(HoleAlpha * a), HoleBaseScale + HoleGrowth * a);
    if (t < HoleOpening) {
        Apply(0.0f, 0.0f);
        return;
    }
    // Growth starts at 0.35 s and lasts dur - 0.55, so it ends 0.2 s before the rise does: a rise
    // of 1.55 s grows from 0.35 to 1.35. The lower bound keeps the divisor positive for very short
    // rises.
    const float u = std::clamp((t - HoleOpening) / std::max(MinGrowth, dur - GrowthEnd), 0.0f, 1.0f);
    if (!emerged && u > EmergeAt) {
        emerged = true;
        CombatFX::Puff(world, holeAt, EmergePuff, Dirt.ToColor());
        CombatFX::Sparks(world, holeAt + engine::Vec2{0.0f, SparkLift}, {0.0f, 1.0f}, EmergeSparks, Dirt.ToColor());
    }
    Apply(EaseOutBack(u), ShakeAt(t, u));
}

void SpawnRiseFX::UpdateSky(float t, float dur) {
    if (t < 0.0f) {
        Apply(0.0f, 0.0f);
        return;
    }
    const float a = std::clamp(t / SkyFall, 0.0f, 1.0f);
    SetHole(engine::Color::Black.WithAlpha(ShadowAlpha * a), ShadowBaseScale + ShadowGrowth * a);
    if (t < SkyFall) {
        // Dividing by the monster's own scale keeps the drop at 5 world units: at scale 2 the
        // local height is 2.5.
        const float scaleY = std::max(0.01f, GetObject().LossyScale().y);
        // The squared time makes the fall speed up: halfway through, three quarters of the height
        // still remain.
        const float y = basePos.y + (1.0f - a * a) * SkyHeight / scaleY;
        visual->SetLocalScale(baseScale);
        visual->SetLocalPosition({basePos.x, std::nearbyint(y * 32.0f) / 32.0f, basePos.z});
        return;
    }
    if (!landed) {
        landed = true;
        engine::World& world = GetWorld();
        GameAudio::PlayAt(world, "slime_splat", GetObject().Position(), SplatVolume, SplatPitchVariance);
        const engine::Vec2 shadowAt = hole.Get() ? hole->GetObject().Position().XY() : HoleAt();
        CombatFX::Puff(world, shadowAt, SplatPuff, SplatColor.ToColor());
    }
    const float u = std::clamp((t - SkyFall) / std::max(MinSquash, dur - SkyFall), 0.0f, 1.0f);
    // The sine rises to 0.35 in the middle and returns to 0, so the body ends in its base pose; at
    // the peak it is 1.35 wide and 0.65 high.
    const float k = Squash * std::sin(u * std::numbers::pi_v<float>);
    visual->SetLocalScale({(1.0f + k) * baseScale.x, (1.0f - k) * baseScale.y, baseScale.z});
    // The same shift as in Apply, for a height of 1 - k, which keeps the feet on the ground while
    // the body squashes.
    visual->SetLocalPosition({basePos.x, basePos.y + k * (feet - basePos.y), basePos.z});
}

}  // namespace game
