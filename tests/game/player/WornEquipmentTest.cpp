// What a character wears, as drawn: the five slots on their renderers for the side it faces, the
// boots on both feet, the weapon and shield swapping in front of the body, and what another client
// sees of an equip through the real server.
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include "game/combat/PlayerWeaponTemplate.hpp"
#include "game/data/ItemDatabase.hpp"
#include "game/layer_sorting/EquipmentLayering.hpp"
#include "game/model/ItemTypes.hpp"
#include "game/model/WeaponItemSO.hpp"
#include "game/player/AgentVisualEquipment.hpp"
#include "game/player/NetworkEquipment.hpp"
#include "game/player/PlayerMove.hpp"
#include "game/player/PlayerTemplate.hpp"

#include "tests/game/lobby/screens/ScreenSupport.hpp"
#include "tests/game/player/ItemsFixture.hpp"

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <string>

namespace {

using game::AgentVisualEquipment;
using game::EquipmentType;
using game::FacingDirection;
using game::PlayerTemplate;

constexpr int LeatherVest = 1001;
constexpr int IronSword = 2002;
constexpr int IronShield = 3002;
constexpr int IronHelm = 4002;
constexpr int LeatherBoots = 7002;
constexpr int CrownOfInsight = 4101;
constexpr engine::Color32 Background{40, 46, 56, 255};

const char* const WornParts[] = {PlayerTemplate::ArmorName, PlayerTemplate::ShieldName, PlayerTemplate::HelmetName,
                                 PlayerTemplate::BootsLeftName, PlayerTemplate::BootsRightName,
                                 game::PlayerWeaponTemplate::WeaponName};

engine::SpriteRenderer& PartOf(engine::Object& character, const char* part) {
    return *character.FindDescendant(part)->Get<engine::SpriteRenderer>();
}

std::string SpriteOf(engine::Object& character, const char* part) {
    const engine::SpriteRenderer& renderer = PartOf(character, part);
    return renderer.sprite ? renderer.sprite->name : std::string();
}

AgentVisualEquipment& WornOf(engine::Object& character) {
    return *character.FindChild(PlayerTemplate::VisualRootName)->Get<AgentVisualEquipment>();
}

std::shared_ptr<const game::EquippableItemSO> Wearable(engine::World& world, int id) {
    return std::dynamic_pointer_cast<const game::EquippableItemSO>(game::ItemDatabase::Instance(world)->GetItem(id));
}

/// Characters of the real template in a World of its own with the item catalogue, dressed by
/// setting their equipment's ids and asking it to report them.
struct WornStage {
    WornStage() { world.CreateObject("Database").Add<game::ItemDatabase>(); }

    engine::Object& Character(float x) {
        return world.Build("Player", &PlayerTemplate::Build, {x, -0.8f, 0.0f});
    }
    void Dress(engine::Object& character, int armor, int boots, int shield, int weapon, int helmet) {
        auto& equipment = *character.Get<game::NetworkEquipment>();
        equipment.armorID = armor;
        equipment.bootsID = boots;
        equipment.shieldID = shield;
        equipment.weaponID = weapon;
        equipment.helmetID = helmet;
        equipment.ForceRefresh();
    }
    std::string Named(int id, FacingDirection side) { return Wearable(world, id)->GetSprite(side); }

    engine::World world;
};

TEST(WornEquipment, AFullSetIsDrawnOnTheLeftSpritesUntilTheFirstTurnRightAndTheSameSideTwiceRedrawsNothing) {
    WornStage stage;
    engine::Object& character = stage.Character(0.0f);
    AgentVisualEquipment& worn = WornOf(character);
    for (const char* part : WornParts) EXPECT_FALSE(PartOf(character, part).IsEnabled()) << part;

    stage.Dress(character, LeatherVest, LeatherBoots, IronShield, IronSword, IronHelm);
    // Facing right is the starting flag, yet the first drawing is of the left side.
    EXPECT_TRUE(worn.FacingRight());
    EXPECT_EQ(worn.CurrentDirection(), FacingDirection::Left);
    struct Slot {
        const char* part;
        int id;
    };
    const Slot slots[] = {{PlayerTemplate::ArmorName, LeatherVest},
                          {PlayerTemplate::ShieldName, IronShield},
                          {PlayerTemplate::HelmetName, IronHelm},
                          {game::PlayerWeaponTemplate::WeaponName, IronSword}};
    const auto expectSide = [&](FacingDirection side) {
        for (const Slot& slot : slots) {
            EXPECT_TRUE(PartOf(character, slot.part).IsEnabled()) << slot.part;
            EXPECT_EQ(SpriteOf(character, slot.part), stage.Named(slot.id, side)) << slot.part;
        }
        // Boots: the left picture on the left foot, the right one on the right, whatever the side.
        EXPECT_EQ(SpriteOf(character, PlayerTemplate::BootsLeftName), stage.Named(LeatherBoots, FacingDirection::Left));
        EXPECT_EQ(SpriteOf(character, PlayerTemplate::BootsRightName), stage.Named(LeatherBoots, FacingDirection::Right));
    };
    expectSide(FacingDirection::Left);
    EXPECT_NE(stage.Named(IronHelm, FacingDirection::Left), stage.Named(IronHelm, FacingDirection::Right));

    const auto& layering = *character.FindChild(PlayerTemplate::VisualRootName)->Get<game::EquipmentLayering>();
    struct Turn {
        bool right;
        FacingDirection side;
        int weaponOrder;
        int shieldOrder;
    };
    for (const Turn turn : {Turn{true, FacingDirection::Right, 7, -7}, Turn{false, FacingDirection::Left, -7, 7}}) {
        SCOPED_TRACE(turn.right);
        worn.SetFacingDirection(turn.right);
        EXPECT_EQ(worn.CurrentDirection(), turn.side);
        EXPECT_EQ(layering.FacingRight(), turn.right);
        expectSide(turn.side);
        EXPECT_EQ(PartOf(character, game::PlayerWeaponTemplate::WeaponName).sortingOrder, turn.weaponOrder);
        EXPECT_EQ(PartOf(character, PlayerTemplate::ShieldName).sortingOrder, turn.shieldOrder);
        // The same side again: nothing is drawn anew.
        PartOf(character, PlayerTemplate::ArmorName).sprite = nullptr;
        worn.SetFacingDirection(turn.right);
        EXPECT_EQ(PartOf(character, PlayerTemplate::ArmorName).sprite, nullptr);
        worn.RefreshAll();
    }

    // Taking everything off hides every slot.
    stage.Dress(character, 0, 0, 0, 0, 0);
    for (const char* part : WornParts) EXPECT_FALSE(PartOf(character, part).IsEnabled()) << part;
}

// Offsets are whole pixels of the side faced, a 32nd of a unit each; an unequipped weapon keeps the
// offsets of the last one until the next arrives; a slot without a renderer is passed over.
TEST(WornEquipment, EachSideMovesItsSlotByItsPixelOffsetAndAnUnequippedWeaponKeepsItsOwn) {
    WornStage stage;
    engine::Object& character = stage.Character(0.0f);
    AgentVisualEquipment& worn = WornOf(character);
    worn.armorOffsetLeftPx = {-2, 3};
    worn.armorOffsetRightPx = {4, -1};
    worn.shieldOffsetLeftPx = {1, 0};
    worn.shieldOffsetRightPx = {0, 5};
    worn.helmetOffsetLeftPx = {0, 8};
    worn.helmetOffsetRightPx = {-3, 7};
    auto sword = std::make_shared<game::WeaponItemSO>(*std::dynamic_pointer_cast<const game::WeaponItemSO>(
        game::ItemDatabase::Instance(stage.world)->GetItem(IronSword)));
    sword->offsetLeftPx = {-6, 2};
    sword->offsetRightPx = {5, -4};
    const auto vest = Wearable(stage.world, LeatherVest);
    const auto shield = Wearable(stage.world, IronShield);
    const auto helm = Wearable(stage.world, IronHelm);

    const auto at = [&](const char* part) { return character.FindDescendant(part)->LocalPosition(); };
    const auto pixels = [](int x, int y) { return engine::Vec3{x / 32.0f, y / 32.0f, 0.0f}; };
    struct Case {
        bool right;
        engine::Vec3 armor, shield, helmet, weapon;
    };
    for (const Case c : {Case{false, pixels(-2, 3), pixels(1, 0), pixels(0, 8), pixels(-6, 2)},
                         Case{true, pixels(4, -1), pixels(0, 5), pixels(-3, 7), pixels(5, -4)}}) {
        SCOPED_TRACE(c.right);
        worn.SetFacingDirection(c.right);
        worn.UpdateArmor(vest);
        worn.UpdateShield(shield);
        worn.UpdateHelmet(helm);
        worn.UpdateWeapon(sword);
        EXPECT_EQ(at(PlayerTemplate::ArmorName), c.armor);
        EXPECT_EQ(at(PlayerTemplate::ShieldName), c.shield);
        EXPECT_EQ(at(PlayerTemplate::HelmetName), c.helmet);
        EXPECT_EQ(at(game::PlayerWeaponTemplate::WeaponName), c.weapon);
    }
    // The hand the weapon sits in stays where the template put it.
    EXPECT_NE(character.FindDescendant(game::PlayerWeaponTemplate::HandName)->LocalPosition(), engine::Vec3{});

    worn.UpdateWeapon(nullptr);
    EXPECT_FALSE(PartOf(character, game::PlayerWeaponTemplate::WeaponName).IsEnabled());
    EXPECT_EQ(worn.WeaponOffsetLeftPx(), (game::PixelOffset{-6, 2}));
    EXPECT_EQ(worn.WeaponOffsetRightPx(), (game::PixelOffset{5, -4}));
    EXPECT_EQ(at(game::PlayerWeaponTemplate::WeaponName), pixels(5, -4));
    // An empty armour slot hides and still takes its place.
    worn.armorOffsetRightPx = {9, 9};
    worn.UpdateArmor(nullptr);
    EXPECT_FALSE(PartOf(character, PlayerTemplate::ArmorName).IsEnabled());
    EXPECT_EQ(at(PlayerTemplate::ArmorName), pixels(9, 9));

    // A character whose renderers were never set draws and moves nothing, and does not fail.
    engine::Object& bare = stage.world.CreateObject("Bare");
    engine::Object& hand = stage.world.CreateObject("Hand", &bare);
    auto& lone = bare.Add<AgentVisualEquipment>();
    lone.weaponTransform = hand;
    lone.armorOffsetLeftPx = {3, 3};
    lone.UpdateArmor(vest);
    lone.UpdateBoots(Wearable(stage.world, LeatherBoots));
    lone.UpdateWeapon(sword);
    lone.SetWeaponOffsets({7, 7}, {7, 7});
    lone.SetFacingDirection(true);
    EXPECT_EQ(hand.LocalPosition(), engine::Vec3{});
    EXPECT_EQ(lone.WeaponOffsetLeftPx(), (game::PixelOffset{7, 7}));
}

// Two characters in a full set, facing left and right, drawn offscreen: the gear sits on the
// character and the layering shows (the shield over the sword facing left, the sword over it
// facing right).
TEST(WornEquipment, ACharacterInAFullSetFacingLeftAndRight) {
    WornStage stage;
    engine::Renderer* renderer = screentest::OpenScreen(stage.world, 2);
    ASSERT_NE(renderer, nullptr);
    auto* camera = stage.world
                       .Build("Camera",
                              [](engine::Object& object) {
                                  object.SetTag("MainCamera");
                                  auto& lens = object.Add<engine::Camera>();
                                  lens.orthographicSize = 1.5f;
                                  lens.backgroundColor = Background.ToColor();
                              },
                              {0.0f, 0.0f, -10.0f})
                       .Get<engine::Camera>();
    engine::Object& left = stage.Character(-1.2f);
    engine::Object& right = stage.Character(1.2f);
    for (engine::Object* character : {&left, &right}) {
        stage.Dress(*character, LeatherVest, LeatherBoots, IronShield, IronSword, IronHelm);
    }
    // As movement turns a character: the visual mirrored, the gear told.
    right.FindChild(PlayerTemplate::VisualRootName)->SetLocalScale({-1.0f, 1.0f, 1.0f});
    WornOf(right).SetFacingDirection(true);
    stage.world.Step(0.02);
    stage.world.Step(0.02);
    const std::string png = screentest::SaveScreen(*renderer, "worn_full_set_x2");
    ASSERT_FALSE(png.empty());
    std::cout << "worn full set: " << png << "\n";

    // Pixel (x, y) of the 64 x 64 character frame, y down from its top, as drawn on screen.
    const auto framePixel = [&](engine::Object& character, int x, int y, bool isMirrored) {
        const float side = isMirrored ? -1.0f : 1.0f;
        const engine::Vec3 origin = character.Position();
        const engine::Vec2 point{origin.x + side * (static_cast<float>(x) + 0.5f - 32.0f) / 32.0f,
                                 origin.y + (51.2f - static_cast<float>(y) - 0.5f) / 32.0f};
        const engine::Vec2 draw = camera->WorldToDrawPoint(point);
        return renderer->ReadPixel(static_cast<int>(draw.x), static_cast<int>(draw.y));
    };
    constexpr engine::Color32 Iron{170, 180, 190, 255};
    constexpr engine::Color32 IronShine{230, 236, 242, 255};
    constexpr engine::Color32 Leather{154, 100, 56, 255};
    for (const bool isRight : {false, true}) {
        SCOPED_TRACE(isRight);
        engine::Object& character = isRight ? right : left;
        EXPECT_EQ(framePixel(character, 30, 12, isRight), Iron);     // the helm over the hair
        EXPECT_EQ(framePixel(character, 30, 37, isRight), Leather);  // the vest over the shirt
        EXPECT_EQ(framePixel(character, 27, 48, isRight), Leather);  // the left boot over the trousers
        EXPECT_EQ(framePixel(character, 32, 48, isRight), Leather);  // the right boot
    }
    // Where the sword's blade crosses the shield: the shield in front facing left, the blade facing right.
    EXPECT_EQ(framePixel(left, 19, 34, false), Iron);
    EXPECT_EQ(framePixel(right, 19, 34, true), IronShine);
}

// The owner equips and unequips through its own client; a second client draws the change, and the
// side the server gives the character.
TEST(WornEquipment, AnotherClientDrawsWhatTheOwnerPutsOnAndTakesOffAndTheSideItTurnsTo) {
    testsupport::ItemsFixture fixture(2);
    const testsupport::TestAccount owner = fixture.CreateAccount("owner");
    const testsupport::TestAccount other = fixture.CreateAccount("other");
    ASSERT_TRUE(fixture.StoreBag(owner, R"({"items":[{"slotIndex":0,"itemId":4101,"amount":1}]})"));
    ASSERT_TRUE(fixture.StoreEquipment(
        owner, R"({"items":[{"equipmentType":0,"itemId":2002},{"equipmentType":2,"itemId":1001}]})"));
    ASSERT_TRUE(fixture.ConnectAndLoad(0, owner));
    ASSERT_TRUE(fixture.ConnectAndLoad(1, other));
    engine::Object* seen = nullptr;
    ASSERT_TRUE(fixture.StepUntil([&] {
        seen = fixture.ClientViewOf(1, owner.userId);
        return seen && !SpriteOf(*seen, PlayerTemplate::ArmorName).empty();
    }));
    engine::World& viewer = fixture.game->Client(1);
    const auto named = [&](int id, FacingDirection side) { return Wearable(viewer, id)->GetSprite(side); };
    EXPECT_EQ(SpriteOf(*seen, PlayerTemplate::ArmorName), named(LeatherVest, FacingDirection::Left));
    EXPECT_EQ(SpriteOf(*seen, game::PlayerWeaponTemplate::WeaponName), named(IronSword, FacingDirection::Left));
    EXPECT_TRUE(PartOf(*seen, game::PlayerWeaponTemplate::WeaponName).IsEnabled());
    EXPECT_FALSE(PartOf(*seen, PlayerTemplate::HelmetName).IsEnabled());

    auto& ownerEquipment = *fixture.ClientPlayer(0)->Get<game::NetworkEquipment>();
    ownerEquipment.CmdEquip(CrownOfInsight);
    ASSERT_TRUE(fixture.StepUntil([&] { return PartOf(*seen, PlayerTemplate::HelmetName).IsEnabled(); }, 200));
    EXPECT_EQ(SpriteOf(*seen, PlayerTemplate::HelmetName), named(CrownOfInsight, FacingDirection::Left));

    ownerEquipment.CmdUnequip(EquipmentType::Weapon);
    ASSERT_TRUE(fixture.StepUntil(
        [&] { return !PartOf(*seen, game::PlayerWeaponTemplate::WeaponName).IsEnabled(); }, 200));
    EXPECT_EQ(fixture.ServerEquipment(owner.userId)->weaponID.Get(), 0);

    fixture.ServerPlayer(owner.userId)->Get<game::PlayerMove>()->facingRight = true;
    ASSERT_TRUE(fixture.StepUntil([&] { return WornOf(*seen).CurrentDirection() == FacingDirection::Right; }, 200));
    EXPECT_EQ(SpriteOf(*seen, PlayerTemplate::ArmorName), named(LeatherVest, FacingDirection::Right));
    EXPECT_EQ(SpriteOf(*seen, PlayerTemplate::HelmetName), named(CrownOfInsight, FacingDirection::Right));
    EXPECT_FALSE(PartOf(*seen, game::PlayerWeaponTemplate::WeaponName).IsEnabled());
}

}  // namespace
