/*
 * These tests count what monsters leave on the server when they die: chests rolled from a
 * MonsterDrop table and crafting materials made by Crafting. Chest tests compare the world and the
 * match's loot list before and after a kill. Material tests mostly call DropMaterials repeatedly
 * on one living monster and empty the world between calls, so that chances can be measured over
 * many rolls. The blood moon is switched through the match's end time, which must be set before
 * the roll.
 */
#include "engine/log/Log.hpp"

#include "game/combat/Health.hpp"
#include "game/crafting/Crafting.hpp"
#include "game/drop_loot/Item.hpp"
#include "game/drop_loot/LootTemplates.hpp"
#include "game/drop_loot/NetworkChest.hpp"
#include "game/monsters/Monster.hpp"
#include "game/monsters/MonsterDrop.hpp"
#include "game/monsters/MonsterTemplates.hpp"
#include "game/monsters/SlimeAI.hpp"

#include "tests/support/MonsterArena.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using game::Crafting;
using game::Monster;
using game::MonsterDrop;
using game::MonsterTemplates;
using monstertest::MonsterArena;

// Kills a skeleton with the given table; the chests it left and how many of them the match lists.
struct Dropped {
    // Growth in the number of NetworkChest objects in the server's world.
    std::size_t chests = 0;
    // Growth of the match's loot list, which can differ from the chests if one is created but not
    // registered.
    std::size_t listed = 0;
};

// Both results are differences against counts taken before the spawn, so chests already lying in
// the arena do not disturb them.
Dropped KillWithTable(MonsterArena& arena, std::vector<MonsterDrop::DropEntry> table) {
    const std::size_t chestsBefore = arena.game.ServerWorld().FindAll<game::NetworkChest>().size();
    const std::size_t listedBefore = arena.match->loot.size();
    Monster& monster = arena.Spawn(game::MonsterTemplates::Skeleton, {0.0f, 0.0f});
    // The table is replaced before the first blow, because it is the death that rolls it.
    monster.GetObject().Get<MonsterDrop>()->drops = std::move(table);
    monster.Health()->currentHealth = 1.0f;
    // One blow is not relied on to kill, even at 1 health, so the call is repeated until the
    // monster is dead. The limit of 200 turns a monster that cannot be killed into a failed
    // expectation instead of an endless loop.
    for (int attempt = 0; attempt < 200 && monster.Health()->IsAlive(); ++attempt) {
        monster.Health()->TakeDamage(50, arena.game.Identity(0), false, true);
    }
    EXPECT_FALSE(monster.Health()->IsAlive());
    return {arena.game.ServerWorld().FindAll<game::NetworkChest>().size() - chestsBefore,
            arena.match->loot.size() - listedBefore};
}

TEST(MonsterDrop, RollsEveryRowOnceOrTwiceUnderTheBloodMoonAndListsWhatDropped) {
    struct Case {
        std::string name;
        bool isBloodMoon;
        std::vector<MonsterDrop::DropEntry> table;
        std::size_t expected;
    };
    const MonsterDrop::DropEntry sure{.objectTemplate = game::LootTemplates::ChestName, .dropChance = 1.0f};
    // A negative chance lies below any roll from zero upwards, just as 1.0 stands for a certain
    // drop. Together they make the expected counts exact although the table is rolled at random.
    const MonsterDrop::DropEntry never{.objectTemplate = game::LootTemplates::ChestName, .dropChance = -1.0f};
    for (const Case& c :
         {Case{"empty table", false, {}, 0}, Case{"sure row", false, {sure}, 1},
          Case{"sure row in a blood moon", true, {sure}, 2}, Case{"two rows, one never", true, {sure, never}, 2}}) {
        SCOPED_TRACE(c.name);
        MonsterArena arena(1);
        ASSERT_TRUE(arena.game.isConnected);
        arena.SendPlayersAway();
        // The blood moon holds while the server's time is before this value: 100 s ahead keeps it
        // on for the whole case, and -1 is already past. With it on, the table of one sure and one
        // impossible row gives 2 + 0 = 2 chests.
        arena.match->bloodMoonUntil = c.isBloodMoon ? arena.game.ServerTime() + 100.0 : -1.0;
        const Dropped dropped = KillWithTable(arena, c.table);
        EXPECT_EQ(dropped.chests, c.expected);
        EXPECT_EQ(dropped.listed, c.expected) << "the match's reset must find them";
    }
}

TEST(MonsterDrop, ARowWithoutATemplateIsSkippedWithAWarning) {
    MonsterArena arena(1);
    ASSERT_TRUE(arena.game.isConnected);
    arena.SendPlayersAway();
    // The sink has to exist before the kill, since it counts lines logged during its lifetime.
    engine::log::CaptureSink log;
    const Dropped dropped =
        KillWithTable(arena, {{.objectTemplate = "", .dropChance = 1.0f},
                              {.objectTemplate = game::LootTemplates::ChestName, .dropChance = 1.0f}});
    // The valid row comes second, so its chest shows that the skipped row does not end the loop
    // over the table.
    EXPECT_EQ(dropped.chests, 1u);
    EXPECT_EQ(log.Count("which is no template"), 1);
}

/// The world items lying on the server, taken away as they are counted.
std::vector<std::pair<int, int>> TakeDroppedItems(MonsterArena& arena) {
    std::vector<std::pair<int, int>> found;
    for (game::Item* item : arena.game.ServerWorld().FindAll<game::Item>()) {
        found.emplace_back(item->itemID.Get(), item->Quantity());
        arena.game.ServerWorld().Destroy(item->GetObject());
    }
    // The step lets the destroyed items leave the world, so the next call does not count them
    // again.
    arena.game.Step();
    return found;
}

TEST(MonsterMaterials, EveryKindDropsItsMaterialWithItsChanceAndQuantity) {
    struct Case {
        std::string name;
        std::string monsterTemplate;
        bool isSmall;
        bool isElite;
        bool isBloodMoon;
        std::vector<std::pair<int, int>> sureDrops;  // item and quantity, every time
        int chanceItem;                              // 0: no drop by chance
        float chance;
        std::set<int> quantities;
    };
    // Elite and blood moon each double a chance drop, and both together give a skeleton's 1 or 2
    // bones as 4 or 8. The cyclops' sure drops only double when both hold: 1 eye and 2 bones
    // become 2 and 4.
    const std::vector<Case> cases{
        {"cyclops",
         MonsterTemplates::Cyclops,
         false,
         false,
         false,
         {{Crafting::CyclopsEye, 1}, {Crafting::Bone, 2}},
         0,
         0.0f,
         {}},
        {"elite cyclops in a blood moon",
         MonsterTemplates::Cyclops,
         false,
         true,
         true,
         {{Crafting::CyclopsEye, 2}, {Crafting::Bone, 4}},
         0,
         0.0f,
         {}},
        {"big slime", MonsterTemplates::Slime, false, false, false, {}, Crafting::SlimeGel, 0.6f, {1}},
        {"small slime", MonsterTemplates::Slime, true, false, false, {}, Crafting::SlimeGel, 0.3f, {1}},
        {"elite small slime", MonsterTemplates::Slime, true, true, false, {}, Crafting::SlimeGel, 0.3f, {2}},
        {"bat", MonsterTemplates::Bat, false, false, false, {}, Crafting::BatWing, 0.6f, {1}},
        {"bat in a blood moon", MonsterTemplates::Bat, false, false, true, {}, Crafting::BatWing, 0.6f, {2}},
        {"skeleton", MonsterTemplates::Skeleton, false, false, false, {}, Crafting::Bone, 0.7f, {1, 2}},
        {"elite skeleton in a blood moon",
         MonsterTemplates::Skeleton,
         false,
         true,
         true,
         {},
         Crafting::Bone,
         0.7f,
         {4, 8}},
        {"ninja", MonsterTemplates::Ninja, false, false, false, {}, 0, 0.0f, {}},
    };
    // With 300 rolls the standard deviation of a measured share is below 0.03, so the tolerances
    // of 0.1 and 0.08 used further down sit more than three deviations out and rarely fail by
    // chance.
    constexpr int Deaths = 300;
    MonsterArena arena(1);
    ASSERT_TRUE(arena.game.isConnected);
    arena.SendPlayersAway();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        arena.match->bloodMoonUntil = c.isBloodMoon ? arena.game.ServerTime() + 100.0 : -1.0;
        Monster& monster = arena.Spawn(c.monsterTemplate, {0.0f, 0.0f}, [&](engine::Object& object) {
            if (c.isSmall) object.Get<game::SlimeAI>()->MakeSmall();
            if (c.isElite) object.Get<Monster>()->MakeElite();
        });
        // Clears whatever lies in the world before counting starts, so that the first roll is not
        // credited with it.
        TakeDroppedItems(arena);
        int chanceDrops = 0;
        int doubleBones = 0;
        for (int death = 0; death < Deaths; ++death) {
            // Drops without killing, so a single monster can serve all 300 rolls.
            Crafting::DropMaterials(monster);
            std::vector<std::pair<int, int>> sure;
            for (const auto& [item, quantity] : TakeDroppedItems(arena)) {
                // Anything other than the chance item counts as a sure drop. With chanceItem 0
                // that covers whatever falls, which is how a ninja dropping anything at all would
                // be caught.
                if (item != c.chanceItem) {
                    sure.emplace_back(item, quantity);
                    continue;
                }
                ++chanceDrops;
                EXPECT_TRUE(c.quantities.contains(quantity)) << quantity;
                // Counts the larger of two possible quantities: 2 of {1, 2}, or 8 of {4, 8}. With
                // a single possible quantity there is nothing to tell apart.
                if (quantity == *c.quantities.rbegin() && c.quantities.size() > 1) ++doubleBones;
            }
            // Compared as an ordered list, so the eye must be created before the bones.
            ASSERT_EQ(sure, c.sureDrops);
        }
        EXPECT_NEAR(static_cast<float>(chanceDrops) / Deaths, c.chance, 0.1f);
        if (c.quantities.size() > 1) {
            // The share is taken over all deaths, not over the drops: 0.2 of 300 is about 60
            // double drops among roughly 210.
            EXPECT_NEAR(static_cast<float>(doubleBones) / Deaths, 0.2f, 0.08f);
        }
        arena.game.ServerWorld().Destroy(monster.GetObject());
    }
}

TEST(MonsterMaterials, ADyingMonsterLeavesItsMaterialsInTheMatchsLoot) {
    MonsterArena arena(1);
    ASSERT_TRUE(arena.game.isConnected);
    arena.SendPlayersAway();
    arena.StartMatch();
    Monster& cyclops = arena.Spawn(MonsterTemplates::Cyclops, {0.0f, 0.0f});
    arena.game.Step();
    const std::size_t lootBefore = arena.match->loot.size();
    arena.Kill(cyclops);
    // Holds item ids and not quantities, so the cyclops' two bones lying as one stack appear once.
    // A multiset would still reveal a second stack.
    std::multiset<int> dropped;
    for (game::Item* item : arena.game.ServerWorld().FindAll<game::Item>()) dropped.insert(item->itemID.Get());
    EXPECT_EQ(dropped, (std::multiset<int>{Crafting::Bone, Crafting::CyclopsEye}));
    // A lower bound, because the same death may also add loot from the monster's drop table.
    EXPECT_GE(arena.match->loot.size(), lootBefore + 2) << "the match's reset must find them";
}

}  // namespace
