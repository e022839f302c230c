/*
 * Checks what items say about themselves and what they do when used. Items are built directly,
 * without a database, and their descriptions are compared character for character, including
 * colour tags, line breaks and rounding. Each kind has its own GetDescription, while
 * BuildDescription composes the panel text from the base description, the parameters and a part
 * that depends on the kind. For actions, a recording component on an object stands in for the
 * character, and the tests read back the calls it received.
 */
#include "engine/core/Component.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"

#include "game/model/ArmorItemSO.hpp"
#include "game/model/BombItemSO.hpp"
#include "game/model/BootsItemSO.hpp"
#include "game/model/CosmeticItemSO.hpp"
#include "game/model/EdibleItemSO.hpp"
#include "game/model/FloatValueSO.hpp"
#include "game/model/HelmetItemSO.hpp"
#include "game/model/IBombDropper.hpp"
#include "game/model/IModifierTarget.hpp"
#include "game/model/ItemPanelText.hpp"
#include "game/model/MaterialItemSO.hpp"
#include "game/model/PlaceableItemSO.hpp"
#include "game/model/ShieldItemSO.hpp"
#include "game/model/WeaponItemSO.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace game;

// Holds no amount: the value comes from the record that pairs it with an item, so Describe takes
// it as an argument.
std::shared_ptr<CharacterStatHealthModifierSO> HealthModifier() {
    return std::make_shared<CharacterStatHealthModifierSO>();
}

// The kind and duration belong to the modifier; its strength comes from the item's record, as with
// healing.
std::shared_ptr<CharacterStatBuffModifierSO> Buff(CharacterStatBuffModifierSO::BuffKind kind, float duration) {
    auto buff = std::make_shared<CharacterStatBuffModifierSO>();
    buff->kind = kind;
    buff->duration = duration;
    return buff;
}

TEST(ItemSO, DisplayNameTrimsOrFallsBackToTheAssetName) {
    struct Case {
        std::string name;
        std::string expected;
    };
    // The bytes C2 A0 are a no-break space in UTF-8, which is trimmed like ordinary blanks. Blanks
    // inside a name stay, and a name of blanks alone counts as missing.
    const std::vector<Case> cases = {
        {"  Sword \t", "Sword"}, {"   ", "Asset_1"}, {"", "Asset_1"}, {"\xC2\xA0Iron\xC2\xA0", "Iron"}, {"A B", "A B"}};
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ItemSO item;
        item.assetName = "Asset_1";
        item.Name = testCase.name;
        EXPECT_EQ(item.DisplayName(), testCase.expected);
    }
}

TEST(ItemSO, KindsStartWithTheirDefaults) {
    // Later tests build on these defaults without setting them, such as the armor's defense of 5
    // and the bomb's damage of 30 and fuse of 1.5, so changing one also changes the texts expected
    // there.
    const WeaponItemSO weapon;
    EXPECT_EQ(weapon.MaxStackSize, 1);
    EXPECT_FLOAT_EQ(weapon.magnetRange, 1.5f);
    EXPECT_FLOAT_EQ(weapon.magnetSpeed, 3.0f);
    EXPECT_EQ(weapon.Rarity, ItemRarity::Common);
    EXPECT_EQ(weapon.damage, 10);
    EXPECT_FLOAT_EQ(weapon.critChanceBonus, 0.05f);
    EXPECT_FLOAT_EQ(weapon.attackCooldown, 0.5f);
    EXPECT_FLOAT_EQ(weapon.projectileSpeed, 14.0f);
    EXPECT_FLOAT_EQ(weapon.selfDestructionDistance, 3.0f);
    EXPECT_EQ(weapon.equipmentType, EquipmentType::Weapon);
    EXPECT_EQ(ArmorItemSO().defense, 5);
    EXPECT_EQ(ArmorItemSO().equipmentType, EquipmentType::Armor);
    EXPECT_EQ(BootsItemSO().defense, 2);
    EXPECT_EQ(BootsItemSO().speed, 16);
    EXPECT_EQ(HelmetItemSO().defense, 3);
    EXPECT_EQ(ShieldItemSO().defense, 5);
    EXPECT_EQ(ShieldItemSO().equipmentType, EquipmentType::Shield);
    EXPECT_EQ(BombItemSO().damage, 30);
    EXPECT_FLOAT_EQ(BombItemSO().radius, 1.8f);
    EXPECT_FLOAT_EQ(BombItemSO().fuse, 1.5f);
    EXPECT_FLOAT_EQ(CharacterStatBuffModifierSO().duration, 8.0f);
    EXPECT_EQ(EquippableItemSO().ActionName(), "Equip");
}

TEST(ArmorItemSO, DescriptionShowsSpeedAndThornsOnlyWhenSet) {
    struct Case {
        int speed;
        float thorns;
        std::string expected;
    };
    // Speed appears with its sign whenever it is not zero, thorns only when above zero. The
    // percentage rounds halves to the even number: 0.125 gives 12.5 and shows 12, 0.375 gives 37.5
    // and shows 38.
    const std::vector<Case> cases = {
        {0, 0.0f, "Plate\nDefense: 5"},
        {-3, 0.0f, "Plate\nDefense: 5\nSpeed: -3"},
        {4, 0.0f, "Plate\nDefense: 5\nSpeed: +4"},
        {0, 0.125f, "Plate\nDefense: 5\nThorns: 12% melee damage back"},
        {0, 0.375f, "Plate\nDefense: 5\nThorns: 38% melee damage back"},
        {2, 0.2f, "Plate\nDefense: 5\nSpeed: +2\nThorns: 20% melee damage back"},
        {0, -0.5f, "Plate\nDefense: 5"},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.expected);
        ArmorItemSO armor;
        armor.Description = "Plate";
        armor.speed = testCase.speed;
        armor.thorns = testCase.thorns;
        EXPECT_EQ(armor.GetDescription(), testCase.expected);
    }
}

TEST(EquippableItemSO, OwnDescriptionsOfEachKind) {
    BootsItemSO boots;
    boots.Description = "Boots";
    boots.speed = -4;
    HelmetItemSO helmet;
    helmet.Description = "Helm";
    // The helmet's own description leaves the tech bonus out; the panel text adds it.
    helmet.techBonus = 2;
    ShieldItemSO shield;
    shield.Description = "Board";
    shield.defense = 7;
    WeaponItemSO weapon;
    weapon.Description = "Blade";
    weapon.damage = 12;
    // Boots and weapons end with a line break, helmets and shields do not. Text appended after a
    // description has to allow for both.
    EXPECT_EQ(boots.GetDescription(), "Boots\nDefense: 2\nSpeed: -4\n");
    EXPECT_EQ(helmet.GetDescription(), "Helm\nDefense: 3");
    EXPECT_EQ(shield.GetDescription(), "Board\nDefense: 7");
    EXPECT_EQ(weapon.GetDescription(), "Blade\nDamage: 12\n");
    // An effect adds its line after the damage; without one, as above, no blank line is left in
    // its place.
    weapon.effect = WeaponEffect::Burn;
    weapon.effectPower = 2.5f;
    EXPECT_EQ(weapon.GetDescription(), "Blade\nDamage: 12\n<color=#ff9a3c>Burn: 3 dmg x3</color>\n");
}

TEST(WeaponItemSO, EffectTextFormatsEachEffect) {
    struct Case {
        WeaponEffect effect;
        float power;
        std::string expected;
    };
    // Damage and percentages round halves away from zero: 2.5 shows 3, -2.5 shows -3, and 0.125
    // lifesteal shows 13%, where armor thorns would show 12%. Frost keeps one decimal and drops it
    // when it is zero, so 1.25 shows 1.3 and 0.04 shows 0. Heavy ignores its power, and a value
    // outside the known effects gives empty text.
    const std::vector<Case> cases = {
        {WeaponEffect::None, 5.0f, ""},
        {static_cast<WeaponEffect>(9), 5.0f, ""},
        {WeaponEffect::Poison, 3.0f, "<color=#7bd85a>Poison: 3 dmg x4</color>"},
        {WeaponEffect::Poison, 2.5f, "<color=#7bd85a>Poison: 3 dmg x4</color>"},
        {WeaponEffect::Poison, -2.5f, "<color=#7bd85a>Poison: -3 dmg x4</color>"},
        {WeaponEffect::Frost, 2.0f, "<color=#8fd4ff>Frost: slows 2s</color>"},
        {WeaponEffect::Frost, 1.25f, "<color=#8fd4ff>Frost: slows 1.3s</color>"},
        {WeaponEffect::Frost, 0.04f, "<color=#8fd4ff>Frost: slows 0s</color>"},
        {WeaponEffect::Burn, 4.4f, "<color=#ff9a3c>Burn: 4 dmg x3</color>"},
        {WeaponEffect::Lifesteal, 0.15f, "<color=#ff6a7a>Lifesteal: 15%</color>"},
        {WeaponEffect::Lifesteal, 0.125f, "<color=#ff6a7a>Lifesteal: 13%</color>"},
        {WeaponEffect::Heavy, 7.0f, "<color=#e8dcc0>Heavy: strong knockback</color>"},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.expected);
        EXPECT_EQ(WeaponItemSO::EffectText(testCase.effect, testCase.power), testCase.expected);
    }
}

TEST(WeaponItemSO, LifetimeIsDistanceOverSpeedOrZero) {
    WeaponItemSO weapon;
    weapon.selfDestructionDistance = 6.0f;
    weapon.projectileSpeed = 12.0f;
    // A distance of 6 at speed 12 takes 0.5 s.
    EXPECT_FLOAT_EQ(weapon.GetLifetime(), 0.5f);
    // Zero and negative speeds give a lifetime of 0 instead of an infinite or negative one.
    weapon.projectileSpeed = 0.0f;
    EXPECT_EQ(weapon.GetLifetime(), 0.0f);
    weapon.projectileSpeed = -3.0f;
    EXPECT_EQ(weapon.GetLifetime(), 0.0f);
}

TEST(EquippableItemSO, SpritesFollowTheFacing) {
    WeaponItemSO weapon;
    weapon.spriteLeft = "left";
    weapon.spriteRight = "right";
    weapon.spriteLeftAttack = "left_attack";
    EXPECT_EQ(weapon.GetSprite(FacingDirection::Right), "right");
    // Only Right uses the right-hand sprite; Up and Down share the left one.
    EXPECT_EQ(weapon.GetSprite(FacingDirection::Up), "left");
    EXPECT_EQ(weapon.GetSprite(FacingDirection::Down), "left");
    EXPECT_EQ(weapon.GetAttackSprite(FacingDirection::Left), "left_attack");
    // No right attack sprite is set, so the plain right sprite is used instead.
    EXPECT_EQ(weapon.GetAttackSprite(FacingDirection::Right), "right");
    // Up and Down do not take the left attack sprite even though it is set; they show the plain
    // left one.
    EXPECT_EQ(weapon.GetAttackSprite(FacingDirection::Up), "left");
    EXPECT_EQ(weapon.GetAttackSprite(FacingDirection::Down), "left");
}

TEST(BombItemSO, DescriptionLeadsWithTheTextOnlyWhenThereIsOne) {
    BombItemSO bomb;
    // Without a description the text starts at the fuse line, with no blank line before it.
    EXPECT_EQ(bomb.GetDescription(), "Explodes 1.5 s after dropping\nDamage: 30 to nearby enemies");
    bomb.Description = "Boom.";
    bomb.fuse = 2.0f;
    bomb.damage = 55;
    EXPECT_EQ(bomb.GetDescription(), "Boom.\nExplodes 2 s after dropping\nDamage: 55 to nearby enemies");
    // The fuse is shown with at most one decimal, halves rounding up: 0.25 becomes 0.3, while 2.0
    // above loses its decimal.
    bomb.fuse = 0.25f;
    EXPECT_EQ(bomb.GetDescription(), "Boom.\nExplodes 0.3 s after dropping\nDamage: 55 to nearby enemies");
}

TEST(CharacterStatModifierSO, DescribesEachModifier) {
    EXPECT_EQ(HealthModifier()->Describe(40), "<color=#5fd86a>Heals 40 HP</color>");
    EXPECT_EQ(Buff(CharacterStatBuffModifierSO::BuffKind::Haste, 8.0f)->Describe(25),
              "<color=#fff09a>+25% speed for 8s</color>");
    // Durations are shown in whole seconds, so 2.5 reads as 3s.
    EXPECT_EQ(Buff(CharacterStatBuffModifierSO::BuffKind::Guard, 2.5f)->Describe(5),
              "<color=#c8d0e8>+5 defense for 3s</color>");
    // A kind outside the known ones gives empty text, not an error.
    EXPECT_EQ(Buff(static_cast<CharacterStatBuffModifierSO::BuffKind>(7), 8.0f)->Describe(5), "");
}

TEST(EdibleItemSO, DescriptionListsDescriptionAndModifierLines) {
    EdibleItemSO potion;
    // The record without a modifier is skipped and leaves no blank line. Every other record adds
    // one line with its own line break.
    potion.modifiersData = {
        {HealthModifier(), 40}, {nullptr, 99}, {Buff(CharacterStatBuffModifierSO::BuffKind::Haste, 8.0f), 25}};
    EXPECT_EQ(potion.GetDescription(),
              "<color=#5fd86a>Heals 40 HP</color>\n<color=#fff09a>+25% speed for 8s</color>\n");
    potion.Description = "Red.";
    EXPECT_EQ(potion.GetDescription(),
              "Red.\n<color=#5fd86a>Heals 40 HP</color>\n<color=#fff09a>+25% speed for 8s</color>\n");
}

TEST(EdibleItemSO, HealAmountSumsNonNegativeHealingRecords) {
    EdibleItemSO potion;
    potion.modifiersData = {{HealthModifier(), 40},
                            {HealthModifier(), -10},
                            {Buff(CharacterStatBuffModifierSO::BuffKind::Haste, 8.0f), 25},
                            {nullptr, 50},
                            {HealthModifier(), 15}};
    // 40 + 15: the negative record is left out, not subtracted, and the haste and empty records do
    // not count as healing.
    EXPECT_EQ(potion.HealAmount(), 55);
}

TEST(CosmeticItemSO, TrailsAddTheKeptNote) {
    CosmeticItemSO cosmetic;
    // Cosmetics take their text from info, not from Description, which stays empty here.
    cosmetic.info = "Shiny.";
    EXPECT_EQ(cosmetic.GetDescription(), "Shiny.");
    // Only a trail gets the extra line; the default kind above shows the info alone.
    cosmetic.kind = CosmeticItemSO::Kind::Trail;
    EXPECT_EQ(cosmetic.GetDescription(), "Shiny.\n<color=#9a9080>Kept after matches.</color>");
    EXPECT_EQ(cosmetic.CosmeticKind(), CosmeticItemSO::Kind::Trail);
}

TEST(MaterialItemSO, DescriptionUsesTheRecipeElseInfoElseTheFallback) {
    MaterialItemSO material;
    material.ItemID = 12001;
    EXPECT_EQ(material.GetDescription(), "Crafting material.");
    material.info = "Old bone.";
    EXPECT_EQ(material.GetDescription(), "Old bone.");
    // The recipe comes from a callback that receives the item's id. It takes priority over info,
    // and an empty result falls back to info.
    material.recipeFor = [](int materialId) -> std::optional<MaterialRecipe> {
        if (materialId != 12001) return std::nullopt;
        return MaterialRecipe{4, "Bone Shield", "Blocks one hit."};
    };
    EXPECT_EQ(material.GetDescription(),
              "Collect 4 to craft <color=#f2c45a>Bone Shield</color>:\nBlocks one hit.\n"
              "<color=#9a9080>When the stack glows, click it.</color>");
    // The callback knows only 12001, so with this id the same item shows its info again.
    material.ItemID = 12002;
    EXPECT_EQ(material.GetDescription(), "Old bone.");
}

TEST(ItemParameterSO, FormatsTheShortestPlainNumber) {
    struct Case {
        float value;
        std::string expected;
    };
    // The text is the shortest that reads back as the same float, hence eight digits for a third.
    // 0.0001 is still written plainly; smaller values switch to an exponent with a capital E and
    // at least two digits, so 0.00001 becomes 1E-05.
    const std::vector<Case> cases = {{2.0f, "2"},
                                     {1.5f, "1.5"},
                                     {0.1f, "0.1"},
                                     {-3.25f, "-3.25"},
                                     {100000.0f, "100000"},
                                     {0.0001f, "0.0001"},
                                     {0.00001f, "1E-05"},
                                     {2.5e-7f, "2.5E-07"},
                                     {123456.7f, "123456.7"},
                                     {1.0f / 3.0f, "0.33333334"}};
    const ItemParameterSO parameter;
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.expected);
        EXPECT_EQ(parameter.FormatValue(testCase.value), testCase.expected);
    }
}

TEST(ItemParameter, RecordsAreEqualByParameterAsset) {
    auto range = std::make_shared<ItemParameterSO>(ItemParameterSO{"Range"});
    auto other = std::make_shared<ItemParameterSO>(ItemParameterSO{"Range"});
    // Equality compares the parameter pointer and ignores the value: 1 and 9 are equal for the
    // same asset, while another asset with the same name is different.
    EXPECT_EQ((ItemParameter{range, 1.0f}), (ItemParameter{range, 9.0f}));
    EXPECT_NE((ItemParameter{range, 1.0f}), (ItemParameter{other, 1.0f}));
}

TEST(ItemPanelText, ComposesDescriptionParametersAndTheKindPart) {
    auto range = std::make_shared<ItemParameterSO>(ItemParameterSO{"Range"});
    auto edible = std::make_shared<EdibleItemSO>();
    edible->Description = "Red.";
    edible->modifiersData = {{HealthModifier(), 40}};
    auto weapon = std::make_shared<WeaponItemSO>();
    weapon->Description = "Bow.";
    // The second entry has no parameter and must be skipped in the panel text.
    weapon->DefaultParametersList = {{range, 6.5f}, {nullptr, 3.0f}};
    weapon->effect = WeaponEffect::Frost;
    weapon->effectPower = 2.0f;
    auto plainWeapon = std::make_shared<WeaponItemSO>();
    plainWeapon->Description = "Stick.";
    auto techHelmet = std::make_shared<HelmetItemSO>();
    techHelmet->Description = "Goggles.";
    techHelmet->techBonus = 1;
    auto helmet = std::make_shared<HelmetItemSO>();
    helmet->Description = "Cap.";
    auto cosmetic = std::make_shared<CosmeticItemSO>();
    cosmetic->info = "Sparks.";
    cosmetic->kind = CosmeticItemSO::Kind::Trail;
    auto material = std::make_shared<MaterialItemSO>();
    auto armor = std::make_shared<ArmorItemSO>();
    armor->Description = "Plate.";
    armor->thorns = 0.5f;
    auto bomb = std::make_shared<BombItemSO>();
    auto turret = std::make_shared<TurretItemSO>();
    turret->Description = "Shoots.";

    struct Case {
        std::shared_ptr<const ItemSO> item;
        std::string expected;
    };
    // The base description and its line break come first even when empty, which is why the
    // cosmetic, material and bomb texts start with a line break. The edible part is its full
    // GetDescription, so "Red." appears twice. Weapons add only parameters and the effect, without
    // damage; armor and bombs add nothing, so the thorns set above do not show.
    const std::vector<Case> cases = {
        {edible, "Red.\nRed.\n<color=#5fd86a>Heals 40 HP</color>\n"},
        {weapon, "Bow.\nRange: 6.5\n<color=#8fd4ff>Frost: slows 2s</color>\n"},
        {plainWeapon, "Stick.\n"},
        {techHelmet, "Goggles.\n<color=#b48cff>Tech: +1</color>\n"},
        {helmet, "Cap.\n"},
        {cosmetic, "\nSparks.\n<color=#9a9080>Kept after matches.</color>\n"},
        {material, "\nCrafting material.\n"},
        {armor, "Plate.\n"},
        {bomb, "\n"},
        {turret, "Shoots.\n"},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.expected);
        EXPECT_EQ(BuildDescription(*testCase.item), testCase.expected);
    }
}

// A character part that records what consumables and bombs asked of it.
class RecordingCharacter : public engine::Component, public IModifierTarget, public IBombDropper {
public:
    // Calls are kept as text in order of arrival, so one comparison covers which were made, their
    // arguments and their sequence.
    void Heal(int amount) override { calls.push_back("heal " + std::to_string(amount)); }
    void AddHaste(float fraction, float durationSeconds) override {
        // std::to_string writes floats with six decimals, so expected values must be built with it
        // too.
        calls.push_back("haste " + std::to_string(fraction) + " " + std::to_string(durationSeconds));
    }
    void AddGuard(int defense, float durationSeconds) override {
        calls.push_back("guard " + std::to_string(defense) + " " + std::to_string(durationSeconds));
    }
    bool DropBomb(const BombItemSO& bomb) override {
        // Recorded before the answer is given, so a refused drop is visible as well.
        calls.push_back("bomb " + std::to_string(bomb.damage));
        return canDrop;
    }

    std::vector<std::string> calls;
    // The answer DropBomb gives; a test clears it to play a character that refuses the bomb.
    bool canDrop = true;
};

TEST(IItemAction, ConsumablesApplyTheirRecordsInOrder) {
    engine::World world;
    engine::Object& character = world.CreateObject("Player");
    auto& recorder = character.Add<RecordingCharacter>();
    EdibleItemSO potion;
    potion.actionSFXClip = "drink";
    potion.modifiersData = {{HealthModifier(), 40},
                            {nullptr, 7},
                            {Buff(CharacterStatBuffModifierSO::BuffKind::Haste, 8.0f), 25},
                            {Buff(CharacterStatBuffModifierSO::BuffKind::Guard, 4.0f), 3}};
    EXPECT_TRUE(potion.PerformAction(character));
    // The haste record's 25 arrives as the fraction 0.25, while healing and guard amounts pass
    // through unchanged. The record without a modifier makes no call and does not stop the ones
    // after it.
    EXPECT_EQ(recorder.calls,
              (std::vector<std::string>{"heal 40", "haste " + std::to_string(0.25f) + " " + std::to_string(8.0f),
                                        "guard 3 " + std::to_string(4.0f)}));
    EXPECT_EQ(potion.ActionName(), "Consume");
    EXPECT_EQ(potion.actionSFX(), "drink");

    engine::Object& bystander = world.CreateObject("Crate");
    // An object with nothing to receive the modifiers still counts as a success, unlike a bomb,
    // which needs a dropper.
    EXPECT_TRUE(potion.PerformAction(bystander));
}

TEST(IItemAction, BombsNeedABagThatDropsThem) {
    engine::World world;
    BombItemSO bomb;
    engine::Object& crate = world.CreateObject("Crate");
    // The crate has no component that can drop bombs, so the action fails.
    EXPECT_FALSE(bomb.PerformAction(crate));
    engine::Object& character = world.CreateObject("Player");
    auto& recorder = character.Add<RecordingCharacter>();
    EXPECT_TRUE(bomb.PerformAction(character));
    recorder.canDrop = false;
    // The action passes on the dropper's refusal. Both attempts reach the recorder, as the two
    // entries below show.
    EXPECT_FALSE(bomb.PerformAction(character));
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"bomb 30", "bomb 30"}));
    EXPECT_EQ(bomb.ActionName(), "Drop");
    EXPECT_EQ(bomb.actionSFX(), "");
}

TEST(IItemAction, PlaceablesDoNothingAndSucceed) {
    engine::World world;
    TurretItemSO turret;
    turret.turretPrefab = "Healer";
    engine::Object& character = world.CreateObject("Player");
    auto& recorder = character.Add<RecordingCharacter>();
    // Success here means only that nothing failed: the character receives no call, so the action
    // itself places nothing.
    EXPECT_TRUE(turret.PerformAction(character));
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(turret.ActionName(), "Place");
    // The turret's own prefab field is read through the base type, which lets callers handle
    // placeables without knowing their kind.
    const PlaceableItemSO& placeable = turret;
    EXPECT_EQ(placeable.Prefab(), "Healer");
}

TEST(FloatValueSO, EveryWriteRaisesTheEvent) {
    FloatValueSO value;
    // Written before anyone subscribes, so the 2 does not appear in the list.
    value.SetValue(2.0f);
    std::vector<float> seen;
    value.OnValueChange.Subscribe(&seen, [&seen](float number) { seen.push_back(number); });
    value.SetValue(3.0f);
    // Writing the value already held raises the event again; listeners cannot take an event as
    // proof of a change.
    value.SetValue(3.0f);
    EXPECT_EQ(seen, (std::vector<float>{3.0f, 3.0f}));
    EXPECT_EQ(value.Value(), 3.0f);
}

}  // namespace
