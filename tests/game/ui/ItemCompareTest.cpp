/*
 * Checks the text that tells a player how an item compares with the one worn. Diff is tested
 * first, on items made by hand, where each number can be chosen to sit on one side of a threshold.
 * Build and EquippedMessage are then tested on catalogue items, with the worn slots set directly
 * as item IDs on a NetworkEquipment. The Build checks share that one equipment object, so each
 * relies on the slots left by the lines before it.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"

#include "game/data/ItemDatabase.hpp"
#include "game/model/ArmorItemSO.hpp"
#include "game/model/HelmetItemSO.hpp"
#include "game/model/WeaponItemSO.hpp"
#include "game/player/NetworkEquipment.hpp"
#include "game/ui/ItemCompare.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using game::ItemCompare;
using game::WeaponItemSO;

// The defaults give melee weapons with equal crit, so a case in the table differs only in the
// values it spells out.
WeaponItemSO Weapon(int id, int damage, float cooldown, float crit = 0.05f,
                    game::WeaponType type = game::WeaponType::Melee) {
    WeaponItemSO weapon;
    weapon.ItemID = id;
    weapon.Name = "Weapon " + std::to_string(id);
    weapon.damage = damage;
    weapon.attackCooldown = cooldown;
    weapon.critChanceBonus = crit;
    weapon.weaponType = type;
    return weapon;
}

TEST(ItemCompare, DiffListsDifferencesInOrderWithTheirThresholds) {
    struct Case {
        const char* name;
        WeaponItemSO item;
        WeaponItemSO worn;
        std::vector<std::string> parts;
    };
    // Differences are the item minus the worn one: 13 against 10 damage gives +3 in green, 7
    // against 10 gives -3 in red. Speed is compared as 1 / cooldown, so 0.8 against 0.82 is 1.25 -
    // 1.22 = 0.03 attacks per second, too little to list.
    const Case cases[] = {
        {"damage gain and loss", Weapon(1, 13, 0.5f), Weapon(2, 10, 0.5f), {"<color=#7bd85a>DMG +3</color>"}},
        {"a loss carries its minus", Weapon(1, 7, 0.5f), Weapon(2, 10, 0.5f), {"<color=#e0604c>DMG -3</color>"}},
        {"speed 2/s against 1/s", Weapon(1, 10, 0.5f), Weapon(2, 10, 1.0f), {"<color=#7bd85a>SPEED +1.0/s</color>"}},
        {"1.25/s against 1.22/s is below the threshold", Weapon(1, 10, 0.8f), Weapon(2, 10, 0.82f), {}},
        {"no speed below a cooldown of 0.01", Weapon(1, 10, 0.01f), Weapon(2, 10, 1.0f), {}},
        {"half a percent of crit shows nothing", Weapon(1, 10, 0.5f, 0.055f), Weapon(2, 10, 0.5f, 0.05f), {}},
        {"five percent of crit", Weapon(1, 10, 0.5f, 0.1f), Weapon(2, 10, 0.5f, 0.05f),
         {"<color=#7bd85a>CRIT +5%</color>"}},
        {"the type word comes last", Weapon(1, 12, 0.5f, 0.05f, game::WeaponType::Range), Weapon(2, 10, 0.5f),
         {"<color=#7bd85a>DMG +2</color>", "<color=#a89f91>ranged</color>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ItemCompare::Diff(c.item, c.worn), c.parts);
    }
    game::ArmorItemSO thorny;
    thorny.defense = 5;
    thorny.speed = -2;
    thorny.thorns = 0.1f;
    game::ArmorItemSO plain;
    plain.defense = 5;
    plain.speed = 0;
    // Equal defense leaves no DEF part. Speed gives -2 - 0 = -2 in red, and thorns of 0.1 is shown
    // as a percentage.
    EXPECT_EQ(ItemCompare::Diff(thorny, plain),
              (std::vector<std::string>{"<color=#e0604c>MOVE -2</color>", "<color=#7bd85a>THORNS +10%</color>"}));
    game::HelmetItemSO tinker;
    tinker.defense = 2;
    tinker.techBonus = 1;
    game::HelmetItemSO cap;
    cap.defense = 3;
    EXPECT_EQ(ItemCompare::Diff(tinker, cap),
              (std::vector<std::string>{"<color=#e0604c>DEF -1</color>", "<color=#7bd85a>TECH +1</color>"}));
}

/// Worn equipment read from the game's catalogue.
struct Wearer {
    Wearer() {
        world.CreateObject("Database").Add<game::ItemDatabase>();
        equipment = &world.CreateObject("Player").Add<game::NetworkEquipment>();
    }
    // Goes through the world's database instance, which the constructor has to create first.
    game::ItemPtr Item(int id) { return game::ItemDatabase::Instance(world)->GetItem(id); }
    engine::World world;
    game::NetworkEquipment* equipment = nullptr;
};

TEST(ItemCompare, BuildComparesWithTheWornSlotAndAddsTheHandNotes) {
    Wearer wearer;
    game::NetworkEquipment& equipment = *wearer.equipment;
    // No item, an item that can't be worn and no equipment all give an empty string rather than a
    // note.
    EXPECT_EQ(ItemCompare::Build(nullptr, &equipment), "");
    EXPECT_EQ(ItemCompare::Build(wearer.Item(5001).get(), &equipment), "");  // a potion
    EXPECT_EQ(ItemCompare::Build(wearer.Item(2002).get(), nullptr), "");

    // The weapon slot is still empty, so the free-slot line comes first and the warning about the
    // shield follows on its own line.
    equipment.shieldID = 3001;
    EXPECT_EQ(ItemCompare::Build(wearer.Item(11003).get(), &equipment),
              "<color=#7bd85a>Free slot - pure upgrade</color>\n"
              "<color=#e0604c>Two-handed: removes your shield</color>");
    equipment.weaponID = 2002;
    EXPECT_EQ(ItemCompare::Build(wearer.Item(2002).get(), &equipment), "<color=#a89f91>Equipped</color>");
    // The heading names the worn weapon, and the difference is seen from the offered one: the Iron
    // Sword has 3 more damage, so this reads -3.
    EXPECT_EQ(ItemCompare::Build(wearer.Item(2001).get(), &equipment),
              "<color=#a89f91>vs. Iron Sword:</color> <color=#e0604c>DMG -3</color>");
    // ID 0 empties the shield slot. The shield offered next is therefore a pure upgrade by slot,
    // yet still gets the note about the two-handed weapon.
    equipment.shieldID = 0;
    equipment.weaponID = 11003;
    EXPECT_EQ(ItemCompare::Build(wearer.Item(3002).get(), &equipment),
              "<color=#7bd85a>Free slot - pure upgrade</color>\n"
              "<color=#e0604c>Can't be used with your two-handed weapon</color>");

    // The handle that Item returns is gone at the end of the line, so these raw pointers rely on
    // the items being kept alive elsewhere.
    const auto* sword = dynamic_cast<const game::EquippableItemSO*>(wearer.Item(2002).get());
    const auto* rusty = dynamic_cast<const game::EquippableItemSO*>(wearer.Item(2001).get());
    // The second argument is the item worn before. With none, or with the same item again, there
    // is no difference to add and the name stands alone.
    EXPECT_EQ(ItemCompare::EquippedMessage(*sword, rusty), "Equipped Iron Sword  <color=#7bd85a>DMG +3</color>");
    EXPECT_EQ(ItemCompare::EquippedMessage(*sword, nullptr), "Equipped Iron Sword");
    EXPECT_EQ(ItemCompare::EquippedMessage(*sword, sword), "Equipped Iron Sword");
}

TEST(ItemCompare, TwoWeaponsAlikeButForTheirTypeShowOnlyTheTypeWord) {
    const WeaponItemSO bow = Weapon(1, 10, 0.5f, 0.05f, game::WeaponType::Range);
    const WeaponItemSO sword = Weapon(2, 10, 0.5f);
    // The word describes the first argument, the item on offer, not the worn bow. All the numbers
    // are equal, so it is the only part.
    EXPECT_EQ(ItemCompare::Diff(sword, bow), std::vector<std::string>{"<color=#a89f91>melee</color>"});
}

}  // namespace
