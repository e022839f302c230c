/*
 * Builds the networked healer, turret and bolt from code. Register ties each name to its builder.
 * The healer and the turret share BuildBase for identity, pickup circle and body, then add their
 * own behaviour; the bolt is put together separately. The pictures are character grids that
 * SpriteOf turns into sprites. In a headless world the builders leave the sprites out but keep all
 * that the game rules need.
 */
#include "game/placeables/PlaceableTemplates.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/physics/CircleCollider.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/physics/RigidBody.hpp"
#include "engine/render/SortingGroup.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkManager.hpp"

#include "game/combat/ThrowableWeapon.hpp"
#include "game/combat/UITeamFlag.hpp"
#include "game/drop_loot/LootKit.hpp"
#include "game/layer_sorting/YSortRoot.hpp"
#include "game/placeables/Healer.hpp"
#include "game/placeables/Turret.hpp"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace game {
namespace {

// Only for picking the object up: Placeable::SetOwner disables this circle once the object is
// placed.
constexpr float PickupRadius = 0.4f;
// In units, so the hit circle is 0.2 across, a little wider than the 3-pixel bolt picture at about
// 0.09.
constexpr float BoltRadius = 0.1f;
/// Shots leave at the height of the crossbow's pivot.
constexpr engine::Vec3 FirePointOffset{0.0f, 0.45f, 0.0f};
// Both flags stand just left of their body picture. The flask is 18 pixels wide with its pivot in
// the middle, so its edge lies at -9 / 32, about -0.28; the ballista's lies at -17 / 32, about
// -0.53.
constexpr engine::Vec3 HealerFlagOffset{-0.34f, 0.0f, 0.0f};
constexpr engine::Vec3 TurretFlagOffset{-0.56f, 0.03f, 0.0f};

// A picture as text: one character per pixel, the first row on top, with the pivot as a fraction
// of the size. The rows are views that own nothing; they must point at text that outlives the
// Look, as the string literals below do.
struct Look {
    std::vector<std::string_view> rows;
    std::map<char, engine::Color32> palette;
    engine::Vec2 pivot;
};

/// A crossbow on a stand, facing right: the stand begins 29 rows from the top, the crossbow turns
/// about (17, 24) and the bolt tip fills the 9 x 8 pixels at (35, 15).
const Look& BallistaLook() {
    // 44 x 36 pixels, or 1.375 x 1.125 units, which is above LootSizeLimit, so an unplaced turret
    // is drawn at about 0.73 scale. The pivot puts column 17, about which the crossbow turns, at
    // the object's x origin and the foot at its y origin. Adding or removing columns changes the
    // fraction 17 / 44.
    static const Look look{
        .rows = {"............................................", "............................................",
                 "............................................", "............................................",
                 "............................................", "............................................",
                 "............................................", "........................KMM.................",
                 ".........................MM.................", "........................S.MM................",
                 "......................SS..MM................", ".....................S.....MM...............",
                 "....................S......MM...............", "...................S.......MM...............",
                 "..................S.........MM..............", ".................S..........MM.....TT.......",
                 "...............SS...........MM.....TTT......", "............DDD.............MM.....TTTTTT...",
                 "..........BBDDDBBBBBBBBBBBBBBBBBBBBTTTTTTLLL", "..........BBDDDBBBBBBBBBBBBBBBBBBBBTTTTTTLLL",
                 "...KWWWWWWWWWWWWWWWWWWWWWWWWWWWWK..TTTTTT...", "...KWWWWWWWWWWWWWWWWWWWWWWWWWWWWK..TTT......",
                 "...KWWWWWWWWWWWWWWWWWWWWWWWWWWWWK..TT.......", "...KDDDDDDDDDDDDDDDDDDDDDDDDDDDDK...........",
                 "....DDDDDD.....DWWWDS......MM...............", "...............DWWWD.S.....MM...............",
                 "...............DWWWD..SS...MM...............", "...............DWWWD....S.MM................",
                 "...............DWWWD....KSMM................", "..............KKKKKKK.......................",
                 ".............DWWWWWWWD......................", "...........KWWWWWWWWWWWK....................",
                 "...........KWWWWWWWWWWWK....................", ".........DDDDD.......DDDDD..................",
                 ".........DDDDD.......DDDDD..................", "......KDDDDDDDDDDDDDDDDDDDDDK..............."},
        .palette = {{'K', {40, 30, 26, 255}},
                    {'W', {150, 100, 56, 255}},
                    {'D', {96, 62, 34, 255}},
                    {'M', {170, 178, 190, 255}},
                    {'S', {230, 220, 200, 255}},
                    {'B', {196, 150, 96, 255}},
                    {'T', {200, 206, 216, 255}},
                    {'L', {240, 244, 250, 255}}},
        .pivot = {17.0f / 44.0f, 0.0f},
    };
    return look;
}

/// A round flask of green tonic; its belly, where bubbles rise, is about ten pixels up.
const Look& PotionLook() {
    // 18 x 22 pixels, about 0.56 x 0.69 units, so it is below LootSizeLimit and keeps its size as
    // loot. The neck colour is partly transparent. The greens come from Healer, so the flask
    // matches its ring and bubbles. With the pivot at the foot, Healer computes a bodyHalfHeight
    // of 0 and the puff needs no shift.
    static const Look look{
        .rows = {"......KKKKKK......", ".....KCCCCCCK.....", "......KAAAAK......", "......KAAAAK......",
                 "......KAAAAK......", "......KAAAAK......", "......KAAAAK......", "....KKAAAAAAKK....",
                 "...KKAAAAAAAAKK...", "..KKAAAAAAAAAAKK..", "..KLLLLLLLLLLLLK..", ".KGGLGGGGGGGGGGGK.",
                 ".KGGLGGGGGGGGGGGK.", ".KGGLGGGGGGGGGGGK.", ".KGGGLGGGGGGGGGGK.", ".KGGGGGGGGGGGGGGK.",
                 ".KGGGGGGGGGGGGGGK.", "..KGGGGGGGGGGGGK..", "..KKGGGGGGGGGGKK..", "...KKGGGGGGGGKK...",
                 "....KKGGGGGGKK....", "......KKKKKK......"},
        .palette = {{'K', {36, 52, 40, 255}},
                    {'C', {150, 104, 62, 255}},
                    {'A', {200, 226, 236, 150}},
                    {'G', Healer::PotionGreen},
                    {'L', Healer::PotionLight}},
        .pivot = {0.5f, 0.0f},
    };
    return look;
}

/// A white pennant on a pole: the tint gives it the team's colour.
const Look& FlagLook() {
    // The pivot, 0.1 of 5 columns, is half a pixel from the left: the middle of the pole. The flag
    // offsets therefore place the pole, with the cloth reaching right towards the body.
    static const Look look{
        .rows = {"KFFF.", "KFFFF", "KFFF.", "K....", "K....", "K....", "K....", "K....", "K...."},
        .palette = {{'K', {70, 58, 50, 255}}, {'F', {255, 255, 255, 255}}},
        .pivot = {0.1f, 0.0f},
    };
    return look;
}

/// Drawn pointing up: the flight turns it.
const Look& BoltLook() {
    // The pivot is in the middle, so turning the bolt keeps it centred on its object and on the
    // hit circle.
    static const Look look{
        .rows = {".T.", "TTT", ".M.", ".W.", ".W.", ".W.", ".W.", ".W.", "F.F", ".F."},
        .palette = {{'T', {220, 226, 234, 255}},
                    {'M', {150, 158, 170, 255}},
                    {'W', {150, 100, 56, 255}},
                    {'F', {236, 232, 220, 255}}},
        .pivot = {0.5f, 0.5f},
    };
    return look;
}

engine::SpritePtr SpriteOf(const Look& look, std::string name) {
    // 32 pixels per unit, the same density as Healer's pixel grid, so bubbles snapped to 1/32 unit
    // move in whole pixels of the flask.
    return engine::SpriteFromRows(look.rows, look.palette, std::move(name), 32.0f, look.pivot);
}

/// What both placed objects carry: identity and the pickup circle, and on a client the y-sorted
/// body "YSortRoot/BodySprite" with a team flag beside it.
void BuildBase(engine::Object& object, const Look& body, std::string bodyName, engine::Vec3 flagOffset) {
    engine::World& world = object.GetWorld();
    object.Add<net::NetworkIdentity>();
    // Added before the headless return because the server needs the circle too; Placeable::Awake
    // looks it up on this same object.
    object.Add<engine::CircleCollider>(PickupRadius).SetTrigger(true);
    if (LootKit::Headless(world)) return;
    engine::Object& root = world.CreateObject("YSortRoot", &object);
    root.Add<engine::SortingGroup>();
    root.Add<YSortRoot>();
    // The object names matter: Placeable::FindBodySprite searches for "YSortRoot/BodySprite", and
    // without a match the healer has no puff or bubbles.
    auto& bodySprite = world.CreateObject("BodySprite", &root).Add<engine::SpriteRenderer>();
    bodySprite.SetSortingLayerName("World");
    bodySprite.sprite = SpriteOf(body, std::move(bodyName));
    engine::Object& flagObject = world.CreateObject("TeamFlag", &root);
    flagObject.SetLocalPosition(flagOffset);
    auto& flagSprite = flagObject.Add<engine::SpriteRenderer>();
    flagSprite.SetSortingLayerName("World");
    // The flag overlaps the body's picture a little; the lower order puts it behind the body.
    flagSprite.sortingOrder = -1;
    flagSprite.sprite = SpriteOf(FlagLook(), "team_flag");
    // Gives the flag component its renderer; Placeable::OnTeamChanged later finds that component
    // among the children and passes it the team.
    flagObject.Add<UITeamFlag>().flagRenderer = flagSprite;
}

}  // namespace

void PlaceableTemplates::Register(engine::World& world) {
    net::RegisterNetworkTemplate(world, HealerName, &BuildHealer);
    net::RegisterNetworkTemplate(world, TurretName, &BuildTurret);
    net::RegisterNetworkTemplate(world, BoltName, &BuildBolt);
}

void PlaceableTemplates::BuildHealer(engine::Object& object) {
    // The base comes before the behaviour, so the pickup circle and body sprite already exist when
    // Healer's Awake looks for them.
    BuildBase(object, PotionLook(), "healer_potion", HealerFlagOffset);
    object.Add<Healer>();
}

void PlaceableTemplates::BuildTurret(engine::Object& object) {
    BuildBase(object, BallistaLook(), "ballista", TurretFlagOffset);
    // Created in headless worlds as well, since only BuildBase returns early there. It hangs on
    // the object itself, not under YSortRoot, which a headless world lacks.
    engine::Object& point = object.GetWorld().CreateObject("FirePoint", &object);
    point.SetLocalPosition(FirePointOffset);
    auto& turret = object.Add<Turret>();
    // The bolt is referred to by its registered name, so this must stay the name that Register
    // pairs with BuildBolt.
    turret.projectilePrefab = BoltName;
    turret.firePoint = point;
    turret.rotatingHead = true;
}

void PlaceableTemplates::BuildBolt(engine::Object& object) {
    engine::World& world = object.GetWorld();
    object.Add<net::NetworkIdentity>();
    // Kinematic with a trigger circle: the body is not pushed by forces, and contacts are reported
    // rather than resolved.
    object.Add<engine::RigidBody>(engine::BodyType::Kinematic);
    object.Add<engine::CircleCollider>(BoltRadius).SetTrigger(true);
    // The layers a bolt can hit. Set before the headless return, since hits matter on a server
    // without graphics too.
    object.Add<ThrowableWeapon>().hittable = engine::PhysicsWorld::Of(world).MaskOf({"Hittable", "World", "Chests"});
    if (LootKit::Headless(world)) return;
    // The picture sits on a child object, apart from the body and collider on the root.
    auto& sprite = world.CreateObject("Sprite", &object).Add<engine::SpriteRenderer>();
    sprite.SetSortingLayerName("Effects");
    sprite.sprite = SpriteOf(BoltLook(), "turret_bolt");
}

}  // namespace game
