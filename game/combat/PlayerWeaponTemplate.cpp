#include "game/combat/PlayerWeaponTemplate.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/physics/CircleCollider.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include "game/combat/WeaponHitbox.hpp"

namespace game {
namespace {

constexpr engine::Vec3 HandPosition{-0.15f, -0.05f, 0.0f};
constexpr engine::Vec3 BowPoint{-0.35f, 0.05f, 0.0f};
constexpr engine::Vec3 StaffPoint{-0.3f, 0.35f, 0.0f};

int BladeLayer(engine::World& world) {
    engine::PhysicsWorld& physics = engine::PhysicsWorld::Of(world);
    const int layer = physics.RegisterLayer(PlayerWeaponTemplate::WeaponLayer);
    for (int other = 0; other < physics.Layers().Count(); ++other) {
        physics.SetLayersCollide(layer, other, physics.Layers().NameOf(other) == "Hittable");
    }
    return layer;
}

}  // namespace

void PlayerWeaponTemplate::Build(engine::Object& visualRoot) {
    engine::World& world = visualRoot.GetWorld();
    // The hand stays put; the held weapon is placed inside it by the worn weapon's offsets.
    engine::Object& hand = world.CreateObject(HandName, &visualRoot);
    hand.SetLocalPosition(HandPosition);
    engine::Object& weapon = world.CreateObject(WeaponName, &hand);
    weapon.SetLayer(BladeLayer(world));
    weapon.Add<WeaponHitbox>();
    // What is held is drawn here; the sprite comes with the worn weapon.
    weapon.Add<engine::SpriteRenderer>();
    auto& blade = weapon.Add<engine::CircleCollider>(BladeRadius, engine::Vec2{0.0f, BladeCentre});
    blade.SetTrigger(true);
    world.CreateObject(FirePointName, &visualRoot).SetLocalPosition(BowPoint);
    world.CreateObject(FirePointStaffName, &visualRoot).SetLocalPosition(StaffPoint);
}

}  // namespace game
