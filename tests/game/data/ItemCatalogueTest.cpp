/*
 * Checks the item catalogue from two sides. The fixture tests load the shipped items.json through
 * a real ItemDatabase and check that the ids, gear and cosmetics the game relies on are present.
 * The plain tests hand short JSON texts to ItemCatalogue::Parse and check defaults, references,
 * rejected entries and unreadable files. Logging is part of what is tested: the shipped file must
 * load without a line, while a bad entry or file must give exactly one.
 */
#include "engine/assets/Assets.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/json/Json.hpp"
#include "engine/log/Log.hpp"

#include "game/data/ItemCatalogue.hpp"
#include "game/data/ItemDatabase.hpp"
#include "game/model/BombItemSO.hpp"
#include "game/model/BootsItemSO.hpp"
#include "game/model/CosmeticItemSO.hpp"
#include "game/model/EdibleItemSO.hpp"
#include "game/model/ItemPanelText.hpp"
#include "game/model/PlaceableItemSO.hpp"
#include "game/model/ShieldItemSO.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace game;

// Gives null both for an item of another type and for a null item, so one check covers both. The
// pointer is borrowed: it outlives the temporary ItemPtr from Item() only because the database
// still holds the item.
template <class T>
const T* As(const ItemPtr& item) {
    return dynamic_cast<const T*>(item.get());
}

// Without the environment variable the assets are looked for under the working directory, so the
// tests must then be started from the source folder.
std::filesystem::path AssetsRoot() {
    const char* source = std::getenv("QUORVANE_SOURCE_DIR");
    return std::filesystem::path(source ? source : ".") / "assets";
}

// The shipped catalogue, registered by a real database.
class ShippedCatalogue : public ::testing::Test {
protected:
    ShippedCatalogue() {
        // The asset root has to be registered before the database is built, so that the load reads
        // from it. The items are there once Build returns; no Step is needed.
        world.SetService(std::make_unique<engine::Assets>(AssetsRoot()));
        world.Build("ItemDatabase", [this](engine::Object& object) { database = &object.Add<ItemDatabase>(); });
    }

    // Reports a missing id with its number but still returns null, because the check is not fatal.
    // Callers must test the result before using it.
    [[nodiscard]] ItemPtr Item(int id) const {
        ItemPtr item = database->GetItemSilent(id);
        EXPECT_NE(item, nullptr) << "item " << id;
        return item;
    }

    // Declared before the World so that it exists when the constructor loads the catalogue, and is
    // destroyed after the World.
    engine::log::CaptureSink log;
    engine::World world;
    // Owned by its object in the World; the fixture only keeps the address.
    ItemDatabase* database = nullptr;
};

TEST_F(ShippedCatalogue, LoadsCleanlyInFileOrder) {
    // The streamed message is evaluated only when the check fails, so front() is never called on
    // an empty list.
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front().text;
    // Reads the file a second time with the plain JSON parser, which gives an expected order that
    // does not come from the catalogue code under test.
    std::ifstream file(AssetsRoot() / "Items" / "items.json");
    std::stringstream text;
    text << file.rdbuf();
    const engine::json::ParsedText parsed = engine::json::Parse(text.str());
    ASSERT_TRUE(parsed.error.empty());
    std::vector<int> fileOrder;
    for (const auto& entry : parsed.value["items"]) fileOrder.push_back(entry["ItemID"].get<int>());
    std::vector<int> registered;
    for (const ItemPtr& item : database->AllItems()) registered.push_back(item->ItemID);
    // Comparing the whole lists also catches an entry that was dropped or registered twice.
    EXPECT_EQ(registered, fileOrder);
    for (const ItemPtr& item : database->AllItems()) {
        SCOPED_TRACE(item->ItemID);
        EXPECT_FALSE(item->DisplayName().empty());
        EXPECT_GE(item->MaxStackSize, 1);
        EXPECT_FALSE(item->SlotSprite.empty());
    }
}

TEST_F(ShippedCatalogue, HoldsEveryItemTheGameNamesByNumber) {
    const auto* starter = As<WeaponItemSO>(Item(2001));
    ASSERT_NE(starter, nullptr);
    EXPECT_EQ(starter->weaponType, WeaponType::Melee);
    EXPECT_FALSE(starter->twoHanded);

    // Each of these ids must be a weapon and legendary; changing the rarity of one in the
    // catalogue breaks this test.
    for (int id : {2101, 10101, 8101}) {
        SCOPED_TRACE(id);
        const auto* legendary = As<WeaponItemSO>(Item(id));
        ASSERT_NE(legendary, nullptr);
        EXPECT_EQ(legendary->Rarity, ItemRarity::Legendary);
    }
    EXPECT_NE(As<PlaceableItemSO>(Item(9002)), nullptr);

    struct Material {
        int id;
        std::string name;
    };
    // Names are compared exactly, so renaming a material in the catalogue means changing it here
    // too.
    for (const Material& material :
         std::vector<Material>{{12001, "Bone"}, {12002, "Bat Wing"}, {12003, "Slime Gel"}, {12004, "Cyclops Eye"}}) {
        const ItemPtr item = Item(material.id);
        ASSERT_NE(As<MaterialItemSO>(item), nullptr) << material.id;
        EXPECT_EQ(item->DisplayName(), material.name);
        EXPECT_TRUE(item->IsStackable);
    }

    for (int id : {5001, 5002, 5003, 5004}) {
        const auto* potion = As<EdibleItemSO>(Item(id));
        ASSERT_NE(potion, nullptr) << id;
        EXPECT_TRUE(potion->IsConsumable);
    }
    // The loop above has already asserted that both ids are edible items, so the casts can be
    // dereferenced here.
    EXPECT_GT(As<EdibleItemSO>(Item(5001))->HealAmount(), 0);
    EXPECT_GT(As<EdibleItemSO>(Item(5002))->HealAmount(), As<EdibleItemSO>(Item(5001))->HealAmount());
    // The search is case-sensitive: the description must contain the word in lower case.
    EXPECT_EQ(BuildDescription(*Item(5003)).find("speed") != std::string::npos, true);
    EXPECT_EQ(BuildDescription(*Item(5004)).find("defense") != std::string::npos, true);

    EXPECT_NE(As<WeaponItemSO>(Item(2002)), nullptr);
    EXPECT_NE(As<ShieldItemSO>(Item(3002)), nullptr);
    EXPECT_NE(As<BootsItemSO>(Item(7002)), nullptr);
    EXPECT_NE(As<WeaponItemSO>(Item(10001)), nullptr);
    EXPECT_NE(As<ArmorItemSO>(Item(1002)), nullptr);
}

TEST_F(ShippedCatalogue, OffersEveryKindOfGear) {
    std::map<EquipmentType, std::set<ItemRarity>> rarities;
    std::set<std::string> placed;
    bool hasBomb = false;
    bool hasBow = false;
    bool hasStaff = false;
    bool hasTwoHander = false;
    for (const ItemPtr& item : database->AllItems()) {
        // The sets keep each rarity once, so several common swords still count as one rarity for
        // weapons.
        if (const auto* gear = As<EquippableItemSO>(item)) rarities[gear->equipmentType].insert(item->Rarity);
        if (const auto* placeable = As<PlaceableItemSO>(item)) placed.insert(placeable->Prefab());
        hasBomb = hasBomb || As<BombItemSO>(item);
        if (const auto* weapon = As<WeaponItemSO>(item)) {
            const bool isRanged = weapon->weaponType == WeaponType::Range;
            // Bows and staffs are both ranged weapons; only the fire point tells them apart.
            hasBow = hasBow || (isRanged && weapon->firePointType == FirePointType::Bow);
            hasStaff = hasStaff || (isRanged && weapon->firePointType == FirePointType::Staff);
            hasTwoHander = hasTwoHander || weapon->twoHanded;
            if (isRanged) {
                EXPECT_FALSE(weapon->projectilePrefab.empty()) << item->ItemID;
            }
        }
    }
    for (EquipmentType type : {EquipmentType::Weapon, EquipmentType::Shield, EquipmentType::Armor, EquipmentType::Boots,
                               EquipmentType::Helmet}) {
        // A type with no items gets an empty set from operator[], so it fails with size 0 instead
        // of being skipped.
        EXPECT_EQ(rarities[type].size(), 5u) << static_cast<int>(type);
    }
    // The match is exact: an item that places another prefab fails the test until its name is
    // added here.
    EXPECT_EQ(placed, (std::set<std::string>{"Healer", "Turret"}));
    EXPECT_TRUE(hasBomb);
    EXPECT_TRUE(hasBow);
    EXPECT_TRUE(hasStaff);
    EXPECT_TRUE(hasTwoHander);
}

TEST_F(ShippedCatalogue, HasOneCosmeticForEveryPaidLookTrailAndFace) {
    // A multiset keeps repeats, so two items for face 3 would show up as an extra 3. A plain set
    // would hide them.
    std::map<CosmeticItemSO::Kind, std::multiset<int>> indexes;
    for (const ItemPtr& item : database->AllItems()) {
        if (const auto* cosmetic = As<CosmeticItemSO>(item))
            indexes[cosmetic->CosmeticKind()].insert(cosmetic->Index());
    }
    // Paid looks start at 2 because looks 0 and 1 are free; trails and faces start at 1 because
    // only 0 is.
    EXPECT_EQ(indexes[CosmeticItemSO::Kind::Look], (std::multiset<int>{2, 3, 4, 5}));
    EXPECT_EQ(indexes[CosmeticItemSO::Kind::Trail], (std::multiset<int>{1, 2, 3, 4}));
    EXPECT_EQ(indexes[CosmeticItemSO::Kind::Face], (std::multiset<int>{1, 2, 3, 4, 5, 6}));
}

TEST(ItemCatalogue, MissingFieldsKeepTheirDefaults) {
    const std::vector<ItemPtr> items = ItemCatalogue::Parse(
        R"({"items": [{"type": "Weapon", "ItemID": 5}, {"type": "Boots", "ItemID": 6},
                      {"type": "Bomb", "ItemID": 7, "fuse": 2}]})",
        "Items/test.json");
    // Fatal, because the lines below index into the list.
    ASSERT_EQ(items.size(), 3u);
    const auto* weapon = As<WeaponItemSO>(items[0]);
    ASSERT_NE(weapon, nullptr);
    EXPECT_EQ(weapon->damage, 10);
    EXPECT_FLOAT_EQ(weapon->magnetRange, 1.5f);
    EXPECT_EQ(weapon->MaxStackSize, 1);
    // The entry gives no equipmentType; it follows from the type "Weapon", just as the boots below
    // get theirs.
    EXPECT_EQ(weapon->equipmentType, EquipmentType::Weapon);
    EXPECT_EQ(As<BootsItemSO>(items[1])->speed, 16);
    EXPECT_EQ(As<BootsItemSO>(items[1])->equipmentType, EquipmentType::Boots);
    // The whole number 2 is accepted for a fractional field, while the damage left out of the same
    // entry keeps its default of 30.
    EXPECT_FLOAT_EQ(As<BombItemSO>(items[2])->fuse, 2.0f);
    EXPECT_EQ(As<BombItemSO>(items[2])->damage, 30);
}

TEST(ItemCatalogue, ReadsEveryFieldAndReference) {
    const std::vector<ItemPtr> items =
        ItemCatalogue::Parse(R"({
        "parameters": [{"name": "Range", "parameterName": "Reach"}],
        "modifiers": [{"name": "Heal", "type": "Health"},
                      {"name": "Guard3", "type": "Buff", "kind": "Guard", "duration": 3}],
        "items": [
          {"type": "Weapon", "assetName": "Bow", "ItemID": 8001, "Name": " Bow ", "Rarity": "Epic",
           "IsStackable": true, "MaxStackSize": 2, "Price": 7, "magnetRange": 2.5, "magnetSpeed": 4,
           "DefaultParametersList": [{"itemParameter": "Range", "value": 6.5}],
           "equipmentType": "Weapon", "offsetLeftPx": [-2, 3], "spriteLeft": "l", "weaponType": "Range",
           "twoHanded": true, "projectilePrefab": "Arrow", "firePointType": "Staff", "effect": "Frost",
           "effectPower": 1.5},
          {"type": "Edible", "ItemID": 5002, "modifiersData": [{"statModifier": "Heal", "value": 40},
                                                              {"statModifier": "Guard3", "value": 2}]},
          {"type": "Material", "ItemID": 12001},
          {"type": "Cosmetic", "ItemID": 13101, "kind": "Trail", "index": 1, "info": "Sparks."},
          {"type": "Turret", "ItemID": 9001, "turretPrefab": "Healer", "PlaceableSprite": "p"}
        ]})",
                             "Items/test.json", [](int id) -> std::optional<MaterialRecipe> {
                                 // The recipe comes from the caller, not from the JSON. An id
                                 // without one returns nullopt.
                                 if (id != 12001) return std::nullopt;
                                 return MaterialRecipe{4, "Bone Shield", "Blocks."};
                             });
    ASSERT_EQ(items.size(), 5u);
    const auto* bow = As<WeaponItemSO>(items[0]);
    ASSERT_NE(bow, nullptr);
    // The spaces around " Bow " in the JSON are trimmed.
    EXPECT_EQ(bow->DisplayName(), "Bow");
    EXPECT_EQ(bow->Rarity, ItemRarity::Epic);
    EXPECT_EQ(bow->MaxStackSize, 2);
    EXPECT_FLOAT_EQ(bow->magnetSpeed, 4.0f);
    EXPECT_EQ(bow->OffsetLeftPx(), (PixelOffset{-2, 3}));
    EXPECT_EQ(bow->firePointType, FirePointType::Staff);
    EXPECT_TRUE(bow->twoHanded);
    // The item refers to the parameter by its name "Range", but the text shows its parameterName
    // "Reach". The effect line combines "Frost" with the power 1.5.
    EXPECT_EQ(BuildDescription(*bow), "\nReach: 6.5\n<color=#8fd4ff>Frost: slows 1.5s</color>\n");
    // The amount comes from the item and the duration from the shared modifier: Guard3 lasts 3 and
    // the item gives it the value 2, hence "+2 defense for 3s".
    EXPECT_EQ(As<EdibleItemSO>(items[1])->GetDescription(),
              "<color=#5fd86a>Heals 40 HP</color>\n<color=#c8d0e8>+2 defense for 3s</color>\n");
    // The 4, the name and the last words of the first sentence come from the recipe passed in for
    // 12001.
    EXPECT_EQ(items[2]->GetDescription(),
              "Collect 4 to craft <color=#f2c45a>Bone Shield</color>:\nBlocks.\n"
              "<color=#9a9080>When the stack glows, click it.</color>");
    EXPECT_EQ(As<CosmeticItemSO>(items[3])->CosmeticKind(), CosmeticItemSO::Kind::Trail);
    // The prefab is taken from turretPrefab, so an entry of type "Turret" can place a "Healer".
    EXPECT_EQ(As<TurretItemSO>(items[4])->Prefab(), "Healer");
}

TEST(ItemCatalogue, BadEntriesAreSkippedWithOneLineEach) {
    struct Case {
        std::string entry;
        std::string reason;
    };
    // Each reason is only a piece of the expected line. A missing ItemID fails the same check as
    // -3, a quoted "1" is not converted to a number, and an entry that is no object counts as one
    // without a type.
    const std::vector<Case> cases = {
        {R"({"type": "Sword", "ItemID": 1})", "unknown type"},
        {R"({"ItemID": 1})", "missing \"type\""},
        {R"("just text")", "missing \"type\""},
        {R"({"type": "Weapon", "ItemID": "1"})", "ItemID"},
        {R"({"type": "Weapon", "ItemID": 1, "damgae": 4})", "unknown field \"damgae\""},
        {R"({"type": "Weapon"})", "must be above 0"},
        {R"({"type": "Item", "ItemID": -3})", "must be above 0"},
        {R"({"type": "Item", "ItemID": 1, "MaxStackSize": 0})", "at least 1"},
        {R"({"type": "Armor", "ItemID": 1, "thorns": 1e300})", "finite"},
        {R"({"type": "Item", "ItemID": 1, "Rarity": "Mythic"})", "Mythic"},
        {R"({"type": "Item", "ItemID": 1, "ItemID2": 1})", "ItemID2"},
        {R"({"type": "Item", "ItemID": 99999999999})", "out of range"},
        {R"({"type": "Edible", "ItemID": 1, "modifiersData": [{"statModifier": "Nope", "value": 1}]})", "Nope"},
        {R"({"type": "Item", "ItemID": 1, "DefaultParametersList": [{"itemParameter": "Nope"}]})", "Nope"},
        {R"({"type": "Helmet", "ItemID": 1, "offsetRightPx": [1]})", "offsetRightPx"},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.entry);
        engine::log::CaptureSink log;
        // The bad entry stands between two good ones, so the test sees whether reading goes on
        // after it: 10 and 11 must both survive, in order.
        const std::string text =
            R"({"items": [{"type": "Item", "ItemID": 10}, )" + testCase.entry + R"(, {"type": "Item", "ItemID": 11}]})";
        const std::vector<ItemPtr> items = ItemCatalogue::Parse(text, "Items/test.json");
        ASSERT_EQ(items.size(), 2u);
        EXPECT_EQ(items[0]->ItemID, 10);
        EXPECT_EQ(items[1]->ItemID, 11);
        // One entry gives one line, so a broken catalogue can be repaired line by line.
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].level, engine::log::Level::Warning);
        EXPECT_TRUE(log.Contains("Items/test.json")) << log.Lines()[0].text;
        EXPECT_TRUE(log.Contains(testCase.reason)) << log.Lines()[0].text;
    }
}

TEST(ItemCatalogue, AnUnreadableFileGivesNoItems) {
    // Broken syntax, valid JSON of the wrong shape and an empty text must all end the same way: no
    // items, and one line naming the file.
    for (const std::string text : {"{not json", "[1, 2]", ""}) {
        SCOPED_TRACE(text);
        engine::log::CaptureSink log;
        EXPECT_TRUE(ItemCatalogue::Parse(text, "Items/items.json").empty());
        EXPECT_EQ(log.Count("Items/items.json"), 1);
    }
}

}  // namespace
