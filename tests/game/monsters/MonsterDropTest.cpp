#include "engine/log/Log.hpp"

#include "game/combat/Health.hpp"
#include "game/drop_loot/LootTemplates.hpp"
#include "game/drop_loot/NetworkChest.hpp"
#include "game/monsters/Monster.hpp"
#include "game/monsters/MonsterDrop.hpp"
#include "game/monsters/MonsterTemplates.hpp"

#include "tests/support/MonsterArena.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using game::Monster;
using game::MonsterDrop;
using monstertest::MonsterArena;

// Kills a skeleton with the given table; the chests it left and how many of them the match lists.
struct Dropped {
    std::size_t chests = 0;
    std::size_t listed = 0;
};

Dropped KillWithTable(MonsterArena& arena, std::vector<MonsterDrop::DropEntry> table) {
    const std::size_t chestsBefore = arena.game.ServerWorld().FindAll<game::NetworkChest>().size();
    const std::size_t listedBefore = arena.match->loot.size();
    Monster& monster = arena.Spawn(game::MonsterTemplates::Skeleton, {0.0f, 0.0f});
    monster.GetObject().Get<MonsterDrop>()->drops = std::move(table);
    monster.Health()->currentHealth = 1.0f;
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
    const MonsterDrop::DropEntry never{.objectTemplate = game::LootTemplates::ChestName, .dropChance = -1.0f};
    for (const Case& c :
         {Case{"empty table", false, {}, 0}, Case{"sure row", false, {sure}, 1},
          Case{"sure row in a blood moon", true, {sure}, 2}, Case{"two rows, one never", true, {sure, never}, 2}}) {
        SCOPED_TRACE(c.name);
        MonsterArena arena(1);
        ASSERT_TRUE(arena.game.isConnected);
        arena.SendPlayersAway();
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
    engine::log::CaptureSink log;
    const Dropped dropped =
        KillWithTable(arena, {{.objectTemplate = "", .dropChance = 1.0f},
                              {.objectTemplate = game::LootTemplates::ChestName, .dropChance = 1.0f}});
    EXPECT_EQ(dropped.chests, 1u);
    EXPECT_EQ(log.Count("which is no template"), 1);
}

}  // namespace
