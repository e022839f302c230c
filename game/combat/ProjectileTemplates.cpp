/*
 * Builds the two kinds of networked shot, which differ in look, damage scaling and sprite name.
 * Register ties each template name to its build function, and both functions go through one shared
 * Build. That first adds what the simulation needs (identity, body, trigger and projectile
 * behaviour), then the sprite and trail where there is a display. The looks are local statics,
 * made on first use and shared by every later shot.
 */
#include "game/combat/ProjectileTemplates.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/math/Color.hpp"
#include "engine/physics/CircleCollider.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/physics/RigidBody.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/render/TrailRenderer.hpp"

#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkManager.hpp"

#include "game/combat/ThrowableWeapon.hpp"
#include "game/player/PlayerStats.hpp"

#include <map>
#include <string_view>
#include <vector>

namespace game {
namespace {

// Pixel art as text: each letter in rows is looked up in palette, while the dots have no entry and
// form the background. Rows within one look are equally long, 5 characters for the arrow and 6 for
// the bolt.
struct Look {
    std::vector<std::string_view> rows;
    std::map<char, engine::Color32> palette;
    engine::Color trailColor;
    float trailWidth = 0.1f;
};

// Drawn pointing up: the flight turns the object so that up is the direction of flight.
const Look& ArrowLook() {
    static const Look look{
        .rows = {"..W..", ".WWW.", "WWSWW", "..B..", "..B..", "..B..", "..B..", "..B..", "..B..", ".FBF.", "F.B.F",
                 ".F.F."},
        .palette = {{'W', {220, 226, 232, 255}},
                    {'S', {150, 158, 170, 255}},
                    {'B', {139, 94, 52, 255}},
                    {'F', {236, 236, 224, 255}}},
        .trailColor = {1.0f, 1.0f, 1.0f, 0.45f},
        .trailWidth = 0.08f,
    };
    return look;
}

const Look& BoltLook() {
    static const Look look{
        .rows = {"..LL..", ".LCCL.", "LCWWCL", "LCWWCL", ".LCCL.", "..LL.."},
        .palette = {{'L', {120, 70, 230, 160}}, {'C', {170, 120, 255, 255}}, {'W', {245, 235, 255, 255}}},
        .trailColor = {0.62f, 0.42f, 1.0f, 0.5f},
        .trailWidth = 0.1f,
    };
    return look;
}

void Build(engine::Object& object, const Look& look, PlayerStats::DamageScaling scaling, std::string name) {
    engine::World& world = object.GetWorld();
    object.Add<net::NetworkIdentity>();
    object.Add<engine::RigidBody>(engine::BodyType::Kinematic);
    // A trigger reports what it overlaps without pushing it.
    object.Add<engine::CircleCollider>(ProjectileTemplates::ColliderRadius).SetTrigger(true);
    auto& projectile = object.Add<ThrowableWeapon>();
    projectile.hittable = engine::PhysicsWorld::Of(world).MaskOf({"Hittable", "World", "Chests"});
    projectile.damageScaling = scaling;
    // Components that hits or networking depend on belong above this return, otherwise a headless
    // server would build shots without them.
    if (world.app.IsHeadless()) return;  // nothing to see on the dedicated server
    auto& sprite = world.CreateObject("Sprite", &object).Add<engine::SpriteRenderer>();
    sprite.SetSortingLayerName("Effects");
    sprite.sprite = engine::SpriteFromRows(look.rows, look.palette, std::move(name));
    auto& trail = object.Add<engine::TrailRenderer>();
    trail.lifetime = 0.15f;
    trail.startWidth = look.trailWidth;
    trail.startColor = look.trailColor;
    // Same hue with alpha 0, so the trail fades out without changing colour; the arrow's goes from
    // 0.45 to 0.
    trail.endColor = look.trailColor.WithAlpha(0.0f);
}

}  // namespace

void ProjectileTemplates::Register(engine::World& world) {
    net::RegisterNetworkTemplate(world, Arrow, &BuildArrow);
    net::RegisterNetworkTemplate(world, MagicBolt, &BuildMagicBolt);
}

void ProjectileTemplates::BuildArrow(engine::Object& object) {
    Build(object, ArrowLook(), PlayerStats::DamageScaling::Physical, "arrow");
}

void ProjectileTemplates::BuildMagicBolt(engine::Object& object) {
    Build(object, BoltLook(), PlayerStats::DamageScaling::Tech, "magic_bolt");
}

}  // namespace game
