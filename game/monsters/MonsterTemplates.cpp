/*
 * Builds the skeleton, ninja, bat, cyclops, slime and shuriken by adding components to an object
 * handed in from outside. Register ties each template name to its builder. The five monster
 * builders start with BuildBody, because later steps look up the Health it adds, and then attach a
 * brain, a drop list and a picture. The pictures are small character grids kept in function-level
 * statics, as are the skeleton's animator controller and the ninja's weapon, so monsters of one
 * kind share them. Picture parts are skipped on a headless process, while the gameplay parts are
 * added everywhere.
 */
#include "game/monsters/MonsterTemplates.hpp"

#include "engine/anim/Animator.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/math/Color.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/CircleCollider.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/physics/RigidBody.hpp"
#include "engine/render/SortingGroup.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkManager.hpp"
#include "net/core/NetworkTransform.hpp"

#include "game/combat/Health.hpp"
#include "game/combat/TeamIdentity.hpp"
#include "game/combat/ThrowableWeapon.hpp"
#include "game/drop_loot/LootTemplates.hpp"
#include "game/layer_sorting/YSortRoot.hpp"
#include "game/model/WeaponItemSO.hpp"
#include "game/monsters/BatAI.hpp"
#include "game/monsters/BatVisual.hpp"
#include "game/monsters/CyclopsAI.hpp"
#include "game/monsters/CyclopsVisual.hpp"
#include "game/monsters/Monster.hpp"
#include "game/monsters/MonsterAI.hpp"
#include "game/monsters/MonsterAIRanged.hpp"
#include "game/monsters/MonsterDeathHandler.hpp"
#include "game/monsters/MonsterDeathVisual.hpp"
#include "game/monsters/MonsterDrop.hpp"
#include "game/monsters/MonsterWalker.hpp"
#include "game/monsters/SlimeAI.hpp"
#include "game/monsters/SlimeVisual.hpp"
#include "game/player/Player.hpp"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace game {
namespace {

// The box of the skeleton and the ninja, and the default size in BuildBody. WalkerBodyAt depends
// on its height, so change the two together.
constexpr engine::Vec2 BodySize{0.6f, 0.8f};
constexpr engine::Vec2 BatSize{0.5f, 0.4f};
/// Grown by 1.6 before the first frame.
constexpr engine::Vec2 CyclopsSize{0.6f, 0.7f};
/// A small slime's box; a big one grows it by 1.6.
constexpr engine::Vec2 SlimeSize{0.5f, 0.35f};
constexpr float BatChestChance = 0.03f;
constexpr float CyclopsChestChance = 0.25f;
constexpr float SlimeChestChance = 0.04f;
// Local to the ninja's object, so the throw point travels with it.
constexpr engine::Vec3 ThrowPointOffset{0.0f, 0.2f, 0.0f};
constexpr float ShurikenRadius = 0.1f;
constexpr int NinjaDamage = 4;
constexpr float NinjaThrowCooldown = 1.6f;
constexpr float ShurikenSpeed = 7.0f;
constexpr float ShurikenReach = 6.0f;
constexpr float SkeletonChestChance = 0.03f;
constexpr float NinjaChestChance = 0.05f;

// A picture as text: each character of a row is one pixel whose colour is looked up in the
// palette. The dot has no palette entry in any look here. Rows of one look are equally long, and
// they are views of string literals, which outlive the static looks that hold them.
struct Look {
    std::vector<std::string_view> rows;
    std::map<char, engine::Color32> palette;
    engine::Vec2 pivot{0.5f, 0.5f};
};

constexpr int BodyOrder = 2;
// The middle of the bottom edge, as a fraction of the picture. A body with this pivot extends
// upward from its position, which is why the offsets below are negative.
constexpr engine::Vec2 Feet{0.5f, 0.0f};
/// Where the sheets' bottom-pivoted bodies stand so that they cover their boxes.
constexpr engine::Vec3 CyclopsBodyAt{0.0f, -0.5f, 0.0f};
// A big slime's box is 0.35 * 1.6 = 0.56 tall, half of which is 0.28, so this puts the picture's
// bottom edge just below it.
constexpr engine::Vec3 SlimeBodyAt{0.0f, -0.3f, 0.0f};
// Half of BodySize's height of 0.8, which brings the feet down to the lower edge of the walker's
// box.
constexpr engine::Vec3 WalkerBodyAt{0.0f, -0.4f, 0.0f};
/// The walkers' 16-pixel sheets drawn at twice their size, a unit tall over their boxes.
constexpr engine::Vec3 WalkerScale{2.0f, 2.0f, 1.0f};

// Built on the first call and returned by reference afterwards. For both walkers the grid is only
// the first picture: MonsterWalker replaces it once its sheet yields frames, and it stays visible
// when the sheet yields none.
const Look& SkeletonLook() {
    static const Look look{
        .rows = {"..BBBB..", ".BBBBBB.", ".BEBBEB.", ".BBBBBB.", "..BDDB..", "...BB...", ".BBBBBB.", "B.BBBB.B",
                 "B.B..B.B", "..B..B..", "..B..B..", ".BB..BB."},
        .palette = {{'B', {226, 222, 204, 255}}, {'E', {30, 24, 28, 255}}, {'D', {120, 112, 100, 255}}},
        .pivot = Feet,
    };
    return look;
}

// 'W' has the same colour as 'S', so the row with the eyes shows two dark pixels on an unbroken
// band of skin.
const Look& NinjaLook() {
    static const Look look{
        .rows = {"..NNNN..", ".NNNNNN.", ".NSSSSN.", ".NEWWEN.", ".NNNNNN.", "RRNNNNN.", ".NNNNNN.", "N.NNNN.N",
                 "N.NNNN.N", "..N..N..", "..N..N..", ".NN..NN."},
        .palette = {{'N', {40, 40, 58, 255}},
                    {'S', {232, 196, 160, 255}},
                    {'E', {20, 20, 20, 255}},
                    {'W', {232, 196, 160, 255}},
                    {'R', {196, 40, 48, 255}}},
        .pivot = Feet,
    };
    return look;
}

// BuildBat passes no body offset, so the bottom edge of this picture lies at the bat's own
// position.
const Look& BatLook() {
    static const Look look{
        .rows = {"W......W", "WW.BB.WW", "WWBBBBWW", "WWBEEBWW", ".WBBBBW.", "..B..B.."},
        .palette = {{'W', {70, 52, 92, 255}}, {'B', {46, 34, 60, 255}}, {'E', {236, 64, 64, 255}}},
        .pivot = Feet,
    };
    return look;
}

// Ten columns wide where the other monsters have eight, so keep every row at ten characters when
// editing it.
const Look& CyclopsLook() {
    static const Look look{
        .rows = {"...HHHH...", "..HHHHHH..", ".HHWWWWHH.", ".HHWEEWHH.", ".HHWWWWHH.", "..HHTTHH..", ".HHHHHHHH.",
                 "HHHHHHHHHH", "HH.HHHH.HH", "...HHHH...", "...HH.HH..", "..HHH.HHH."},
        .palette = {{'H', {150, 122, 96, 255}},
                    {'W', {240, 236, 220, 255}},
                    {'E', {40, 96, 160, 255}},
                    {'T', {90, 64, 48, 255}}},
        .pivot = Feet,
    };
    return look;
}

const Look& SlimeLook() {
    static const Look look{
        .rows = {"..GGGG..", ".GLGGGG.", "GLGEGEGG", "GGGGGGGG", ".GGGGGG."},
        .palette = {{'G', {96, 190, 120, 255}}, {'L', {190, 240, 200, 255}}, {'E', {24, 40, 30, 255}}},
        .pivot = Feet,
    };
    return look;
}

// Keeps the middle pivot of Look. BuildShuriken takes just the rows and the palette from here, so
// a pivot set in this look would have no effect.
const Look& ShurikenLook() {
    static const Look look{
        .rows = {"..S..", ".SGS.", "SGDGS", ".SGS.", "..S.."},
        .palette = {{'S', {200, 206, 214, 255}}, {'G', {140, 146, 156, 255}}, {'D', {40, 40, 48, 255}}},
    };
    return look;
}

/// The client's picture: a y-sorted group "YSortRoot" holding "BodySprite", which fades out at
/// death. None on a headless process.
engine::SpriteRenderer* AddSprite(engine::Object& object, const Look& look, std::string name,
                                  engine::Vec3 bodyAt = {}) {
    engine::World& world = object.GetWorld();
    // The null result doubles as the signal for callers to leave out their visual components too.
    if (world.app.IsHeadless()) return nullptr;
    engine::Object& root = world.CreateObject("YSortRoot", &object);
    root.Add<engine::SortingGroup>().SetSortingLayerName("World");
    root.Add<YSortRoot>();
    // The renderer sits on its own child below the sorting root, so moving or scaling the picture
    // leaves the monster's object and its box alone.
    engine::Object& bodyObject = world.CreateObject("BodySprite", &root);
    bodyObject.SetLocalPosition(bodyAt);
    auto& sprite = bodyObject.Add<engine::SpriteRenderer>();
    sprite.SetSortingLayerName("World");
    sprite.sortingOrder = BodyOrder;
    sprite.sprite = engine::SpriteFromRows(look.rows, look.palette, std::move(name), 32.0f, look.pivot);
    // The death visual is given this one renderer; a monster with further renderers would have to
    // add them to the list.
    object.Add<MonsterDeathVisual>().renderers = {&sprite};
    object.Add<MonsterDeathHandler>();
    return &sprite;
}

/// What every monster carries before its behaviour: identity, motion sync, hit points, team,
/// core and one solid box on the hittable layer.
void BuildBody(engine::Object& object, float hitPoints, engine::Vec2 size = BodySize) {
    object.Add<net::NetworkIdentity>();
    object.Add<net::NetworkTransform>();
    object.Add<Monster>();
    // Builders whose brain defines the hit points pass 0 here and overwrite it as soon as the
    // brain exists.
    object.Add<Health>().maxHealth = hitPoints;
    object.Add<TeamIdentity>();
    // The shuriken's mask and the monsters' own steering both look for this layer by the same
    // name, so it has to stay in step with them.
    object.SetLayer(engine::PhysicsWorld::Of(object.GetWorld()).LayerIndex("Hittable"));
    // Kinematic bodies are moved by code and not by forces, which leaves walking, hopping and
    // knockback to the brains.
    object.Add<engine::RigidBody>(engine::BodyType::Kinematic);
    object.Add<engine::BoxCollider>(size);
}

/// A monster drawn from a row of walking frames; none on a headless process.
void AddWalker(engine::Object& object, const Look& look, std::string name, const char* sheet) {
    engine::SpriteRenderer* body = AddSprite(object, look, std::move(name), WalkerBodyAt);
    if (!body) return;
    // Scales the child that holds the picture, not the monster, so the collider keeps its size.
    body->GetObject().SetLocalScale(WalkerScale);
    auto& walker = object.Add<MonsterWalker>();
    walker.sheet = sheet;
    walker.body = body;
}

// Assigns the whole list, so a monster ends up with exactly one possible drop, the chest, and a
// second call would not extend an earlier list.
void AddDrops(engine::Object& object, float chestChance) {
    object.Add<MonsterDrop>().drops = {{.objectTemplate = LootTemplates::ChestName, .dropChance = chestChance}};
}

/// Walks while "isMoving", swings in a looping state tagged "Attack" while "isAttack".
std::shared_ptr<const engine::AnimatorController> SkeletonController() {
    using Condition = engine::AnimatorCondition;
    // One immutable controller serves every skeleton. Attack leaves only for Idle, once "isAttack"
    // is off, so a skeleton that is already moving again passes through Idle before Walk. Attack
    // loops, so holding "isAttack" repeats the 0.9 second swing. No transition reads "moveX" or
    // "moveY".
    static const auto controller = std::make_shared<const engine::AnimatorController>(engine::AnimatorController{
        .parameters = {{.name = "isAttack"},
                       {.name = "isMoving"},
                       {.name = "moveX", .type = engine::AnimatorParameterType::Float},
                       {.name = "moveY", .type = engine::AnimatorParameterType::Float}},
        .states =
            {{.name = "Idle", .length = 1.0f, .isLooping = true},
             {.name = "Walk", .length = 0.6f, .isLooping = true},
             {.name = "Attack", .tag = "Attack", .length = MonsterTemplates::SkeletonSwingSeconds, .isLooping = true}},
        .defaultState = "Idle",
        .transitions = {{.to = "Attack", .conditions = {{.parameter = "isAttack", .mode = Condition::Mode::If}}},
                        {.from = "Attack",
                         .to = "Idle",
                         .conditions = {{.parameter = "isAttack", .mode = Condition::Mode::IfNot}}},
                        {.from = "Idle", .to = "Walk", .conditions = {{.parameter = "isMoving"}}},
                        {.from = "Walk",
                         .to = "Idle",
                         .conditions = {{.parameter = "isMoving", .mode = Condition::Mode::IfNot}}}},
    });
    return controller;
}

// Made once by the lambda and then shared as const by all ninjas, so a changed value applies to
// each of them and no ninja can alter it for itself.
std::shared_ptr<const WeaponItemSO> NinjaWeapon() {
    static const auto weapon = [] {
        auto made = std::make_shared<WeaponItemSO>();
        made->damage = NinjaDamage;
        made->attackCooldown = NinjaThrowCooldown;
        made->weaponType = WeaponType::Range;
        // A template name rather than an object: it has to be the same constant under which
        // Register lists BuildShuriken.
        made->projectilePrefab = MonsterTemplates::Shuriken;
        made->projectileSpeed = ShurikenSpeed;
        made->selfDestructionDistance = ShurikenReach;
        return std::shared_ptr<const WeaponItemSO>(std::move(made));
    }();
    return weapon;
}

}  // namespace

// The names are the lookup keys for spawning, so a new monster needs its name, its builder and a
// line here.
void MonsterTemplates::Register(engine::World& world) {
    net::RegisterNetworkTemplate(world, Skeleton, &BuildSkeleton);
    net::RegisterNetworkTemplate(world, Ninja, &BuildNinja);
    net::RegisterNetworkTemplate(world, Shuriken, &BuildShuriken);
    net::RegisterNetworkTemplate(world, Bat, &BuildBat);
    net::RegisterNetworkTemplate(world, Cyclops, &BuildCyclops);
    net::RegisterNetworkTemplate(world, Slime, &BuildSlime);
}

void MonsterTemplates::BuildSkeleton(engine::Object& object) {
    BuildBody(object, SkeletonHealth);
    // The animator is added on headless processes as well; within this builder only AddWalker
    // checks for a display.
    object.Add<engine::Animator>(SkeletonController());
    object.Add<MonsterAI>();
    AddDrops(object, SkeletonChestChance);
    AddWalker(object, SkeletonLook(), "skeleton", "Monsters/skeleton");
}

void MonsterTemplates::BuildNinja(engine::Object& object) {
    BuildBody(object, NinjaHealth);
    AddWalker(object, NinjaLook(), "ninja", "Monsters/ninja");
    // The throw point is created outside the picture code because the brain holds a pointer to it
    // even where nothing is drawn.
    auto& point = object.GetWorld().CreateObject("ThrowPoint", &object);
    point.SetLocalPosition(ThrowPointOffset);
    auto& brain = object.Add<MonsterAIRanged>();
    brain.weapon = NinjaWeapon();
    brain.throwPoint = &point;
    AddDrops(object, NinjaChestChance);
}

// Does without BuildBody: a shuriken has no hit points, team, drops or solid box, just an
// identity, a kinematic body, a trigger circle and the weapon component.
void MonsterTemplates::BuildShuriken(engine::Object& object) {
    object.Add<net::NetworkIdentity>();
    object.Add<engine::RigidBody>(engine::BodyType::Kinematic);
    object.Add<engine::CircleCollider>(ShurikenRadius).SetTrigger(true);
    auto& projectile = object.Add<ThrowableWeapon>();
    // The same three layers that block a walking monster, so walls and chests count as well as
    // bodies.
    projectile.hittable = engine::PhysicsWorld::Of(object.GetWorld()).MaskOf({"Hittable", "World", "Chests"});
    // Everything past this point is picture only; gameplay components have to be added above it or
    // a headless server would lack them.
    if (object.GetWorld().app.IsHeadless()) return;
    auto& sprite = object.GetWorld().CreateObject("Sprite", &object).Add<engine::SpriteRenderer>();
    sprite.SetSortingLayerName("World");
    sprite.sprite = engine::SpriteFromRows(ShurikenLook().rows, ShurikenLook().palette, "shuriken");
}

void MonsterTemplates::BuildBat(engine::Object& object) {
    BuildBody(object, 0.0f, BatSize);
    // Replaces the 0 given to BuildBody with the brain's own figure, so the hit points are defined
    // in one place. Health must already be on the object, otherwise Get would find nothing to
    // write to.
    object.Get<Health>()->maxHealth = object.Add<BatAI>().maxHealth;
    AddDrops(object, BatChestChance);
    // The visual is added only when a sprite was made, so it never exists without a picture.
    if (AddSprite(object, BatLook(), "bat")) object.Add<BatVisual>();
}

void MonsterTemplates::BuildCyclops(engine::Object& object) {
    BuildBody(object, 0.0f, CyclopsSize);
    object.Get<Health>()->maxHealth = object.Add<CyclopsAI>().maxHealth;
    AddDrops(object, CyclopsChestChance);
    // The offset lowers the bottom-pivoted picture by half a unit so that it covers the enlarged
    // box.
    if (AddSprite(object, CyclopsLook(), "cyclops", CyclopsBodyAt)) object.Add<CyclopsVisual>();
}

void MonsterTemplates::BuildSlime(engine::Object& object) {
    BuildBody(object, 0.0f, SlimeSize);
    // Starts from the big slime's hit points. SlimeAI::OnStartServer sets the maximum again on the
    // server, where small, treasure, elite and boss values are known.
    object.Get<Health>()->maxHealth = object.Add<SlimeAI>().bigHealth;
    AddDrops(object, SlimeChestChance);
    if (AddSprite(object, SlimeLook(), "slime", SlimeBodyAt)) object.Add<SlimeVisual>();
}

}  // namespace game
