/*
 * Shows a bone circling the player while the ward is ready and the player is alive. The late
 * update creates the bone the first time it is needed, then only enables or disables it, and moves
 * it while it shows. The readiness of the previous frame is remembered so that sparks appear only
 * on the change to ready.
 */
#include "game/crafting/BoneWardFX.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/math/MathUtil.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include "game/combat/CombatFX.hpp"
#include "game/combat/Health.hpp"
#include "game/crafting/Crafting.hpp"
#include "game/data/ItemDatabase.hpp"
#include "game/drop_loot/LootKit.hpp"
#include "game/player/PlayerStats.hpp"
#include "game/ui/KitAssets.hpp"

#include <cmath>

namespace game {
namespace {

constexpr engine::Vec2 Up{0.0f, 1.0f};

}  // namespace

engine::Vec3 BoneWardFX::OrbitPosition(engine::Vec3 body, float angle) {
    // Before snapping, angle 0 lies 0.5 to the right at height 0.72, and a quarter turn lies above
    // the centre at height 0.90.
    return LootKit::Snap(body + engine::Vec3{Radii.x * std::cos(angle), Height + Radii.y * std::sin(angle), 0.0f});
}

void BoneWardFX::Awake() {
    stats = GetObject().Get<PlayerStats>();
    health = GetObject().Get<Health>();
}

void BoneWardFX::LateUpdate() {
    const bool isReady = IsReady();
    // Without a sprite this returns before wasReady is set, so creation is retried next frame and
    // the sparks still greet the bone when it appears.
    if (isReady && !bone.Get() && !MakeBone()) return;
    engine::SpriteRenderer* shown = bone.Get();
    if (!shown) return;
    if (isReady && !wasReady) {
        CombatFX::Sparks(GetWorld(), GetObject().Position().XY() + SparksAbove, Up, ReturnSparks, SparkColor);
    }
    wasReady = isReady;
    shown->SetEnabled(isReady);
    if (isReady) Orbit();
}

bool BoneWardFX::IsReady() const {
    const PlayerStats* owner = stats.Get();
    const Health* hitPoints = health.Get();
    // A missing Health counts as alive, but a missing PlayerStats means never ready.
    return owner && owner->BoneWardReady() && (!hitPoints || hitPoints->IsAlive());
}

bool BoneWardFX::MakeBone() {
    engine::World& world = GetWorld();
    const ItemDatabase* database = ItemDatabase::Instance(world);
    const ItemPtr item = database ? database->GetItemSilent(Crafting::Bone) : nullptr;
    engine::SpritePtr sprite = item ? KitAssets::Sprite(world, item->SlotSprite) : nullptr;
    if (!sprite) return false;
    auto& renderer = world.CreateObject(ObjectName, &GetObject()).Add<engine::SpriteRenderer>();
    renderer.sprite = std::move(sprite);
    bone = &renderer;
    angle = 2.0f * engine::math::Pi * world.random.Value01Exclusive();
    return true;
}

void BoneWardFX::Orbit() {
    // At 3.2 radians per second a turn takes about 1.96 seconds. The angle stands still while the
    // ward is not ready.
    angle += RadiansPerSecond * GetWorld().GetTime().deltaTime;
    engine::SpriteRenderer& shown = *bone.Get();
    shown.GetObject().SetPosition(OrbitPosition(GetObject().Position(), angle));
    // A positive sine is the upper half of the ellipse, which reads as the far side.
    const bool isBehind = std::sin(angle) > 0.0f;
    shown.SetSortingLayerName(isBehind ? "Player" : "Effects");
    shown.sortingOrder = isBehind ? BehindOrder : InFrontOrder;
}

}  // namespace game
