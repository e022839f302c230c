/*
 * Builds a glow below the monster in Awake, then pulses it and emits sparks from LateUpdate while
 * the monster lives. The glow hangs under a holder that cancels the monster's scale, and one
 * countdown, reset by Spark, paces the sparks.
 */
#include "game/monsters/EliteFX.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"

#include "game/combat/CombatFX.hpp"
#include "game/combat/Health.hpp"
#include "game/drop_loot/LootKit.hpp"

#include <algorithm>
#include <cmath>

namespace game {
namespace {

constexpr float MinScale = 0.01f;
constexpr float PulseBase = 0.5f;
constexpr float PulseDepth = 0.2f;
constexpr float PulseSpeed = 3.0f;
constexpr float Lift = 0.05f;
constexpr float SparkMinGap = 0.25f;
constexpr float SparkMaxGap = 0.5f;
constexpr float SparkSpread = 0.5f;
constexpr float SparkLow = 0.2f;
constexpr float SparkHigh = 1.6f;
constexpr float WhiteChance = 0.3f;

}  // namespace

void EliteFX::Awake() {
    engine::Object& object = GetObject();
    health = object.Get<Health>();
    engine::World& world = GetWorld();
    engine::Object& holder = world.CreateObject(HolderName, &object);
    const engine::Vec3 scale = object.LossyScale();
    // At a monster scale of 2 the holder gets 0.5, so the glow keeps its own size of 2. The
    // minimum of 0.01 prevents division by zero. The scale is read only here, so it must be final
    // before this component is added.
    holder.SetLocalScale(
        {1.0f / std::max(std::abs(scale.x), MinScale), 1.0f / std::max(std::abs(scale.y), MinScale), 1.0f});
    engine::Object& glow = world.CreateObject(AuraName, &holder);
    glow.SetLocalScale({AuraScale, AuraScale, 1.0f});
    auto& renderer = glow.Add<engine::SpriteRenderer>();
    renderer.sprite = LootKit::Get(world, "loot_glow");
    renderer.SetSortingLayerName("Default");
    renderer.sortingOrder = AuraOrder;
    aura = &renderer;
}

void EliteFX::LateUpdate() {
    engine::SpriteRenderer* glow = aura.Get();
    if (!glow) return;
    const bool isAlive = !health.Get() || health->IsAlive();
    if (glow->IsEnabled() != isAlive) glow->SetEnabled(isAlive);
    // Leaving here also stops the sparks and freezes their countdown.
    if (!isAlive) return;
    engine::World& world = GetWorld();
    const auto t = static_cast<float>(world.GetTime().time);
    // The opacity swings between 0.3 and 0.7, about once every 2.1 seconds.
    glow->color = Gold.ToColor().WithAlpha(PulseBase + PulseDepth * std::sin(PulseSpeed * t));
    glow->GetObject().SetPosition(LootKit::Snap(GetObject().Position() + engine::Vec3{0.0f, Lift, 0.0f}));
    // The timer starts at zero, so the first update with a living monster already sparks.
    sparkTimer -= world.GetTime().deltaTime;
    if (sparkTimer <= 0.0f) Spark();
}

void EliteFX::Spark() {
    engine::World& world = GetWorld();
    sparkTimer = world.random.Range(SparkMinGap, SparkMaxGap);
    const float dx = world.random.Range(-SparkSpread, SparkSpread);
    const float dy = world.random.Range(SparkLow, SparkHigh);
    const engine::Color color = world.random.Value() < WhiteChance ? engine::Color::White : Gold.ToColor();
    CombatFX::Sparks(world, GetObject().Position().XY() + engine::Vec2{dx, dy}, {0.0f, 1.0f}, 1, color);
}

}  // namespace game
