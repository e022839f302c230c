/*
 * These tests check the values a monster's form gives it and how those values reach clients.
 * Health and experience are read on the server after forms are applied during the spawn;
 * synchronised fields are compared byte by byte as full states and deltas; and copies on two
 * clients are found by net id and inspected. A delta holds what changed since the last ClearDirty,
 * so each wire check clears first, then changes fields, then writes. Alerts are counted in each
 * client's CombatFX, which the headless server does not have.
 */
#include "engine/core/Object.hpp"

#include "net/core/NetworkClient.hpp"
#include "net/wire/NetworkWriter.hpp"

#include "game/combat/CombatFX.hpp"
#include "game/combat/Health.hpp"
#include "game/monsters/BatAI.hpp"
#include "game/monsters/CyclopsAI.hpp"
#include "game/monsters/Monster.hpp"
#include "game/monsters/MonsterTemplates.hpp"
#include "game/monsters/SlimeAI.hpp"

#include "tests/support/MonsterArena.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace {

using game::Monster;
using game::MonsterTemplates;
using monstertest::MonsterArena;

constexpr float Boss = 1.955f;  // (1 + 0.35 x 2) x 1.15: three players in Team Deathmatch

TEST(MonsterForms, EachBehaviourSetsItsOwnHealthAndExperienceOnce) {
    struct Case {
        std::string name;
        std::string prefab;
        bool isElite;
        std::function<void(engine::Object&)> prepare;
        float health;
        int experience;
    };
    const auto none = [](engine::Object&) {};
    const auto small = [](engine::Object& object) { object.Get<game::SlimeAI>()->MakeSmall(); };
    const auto treasure = [](engine::Object& object) { object.Get<game::SlimeAI>()->MakeTreasure(); };
    const auto guardian = [](engine::Object& object) { object.Get<game::CyclopsAI>()->MakeGuardian(nullptr); };
    MonsterArena arena(3, game::GameMode::TeamDeathmatch);
    ASSERT_TRUE(arena.game.isConnected);
    arena.SendPlayersAway();
    // The factor Boss applies to elites, cyclopes and the treasure slime, not to plain bats and
    // slimes. An elite has four times the health and experience of its kind: the bat reaches 4 x
    // 30 x 1.955 = 234.6. A guardian has 0.8 x 300 x 1.955 = 469.2 health and twice the cyclops'
    // 90 experience.
    for (const Case& c : {
             Case{"bat", MonsterTemplates::Bat, false, none, 30.0f, 30},
             Case{"elite bat", MonsterTemplates::Bat, true, none, 4.0f * 30.0f * Boss, 120},
             Case{"cyclops", MonsterTemplates::Cyclops, false, none, 300.0f * Boss, 90},
             Case{"elite cyclops", MonsterTemplates::Cyclops, true, none, 4.0f * 300.0f * Boss, 360},
             Case{"guardian", MonsterTemplates::Cyclops, false, guardian, 0.8f * 300.0f * Boss, 180},
             Case{"big slime", MonsterTemplates::Slime, false, none, 160.0f, 40},
             Case{"small slime", MonsterTemplates::Slime, false, small, 45.0f, 15},
             Case{"elite big slime", MonsterTemplates::Slime, true, none, 4.0f * 160.0f * Boss, 160},
             Case{"treasure slime", MonsterTemplates::Slime, false, treasure, 150.0f * Boss, 80},
         }) {
        SCOPED_TRACE(c.name);
        // Elite is applied before the form, so the expected values also hold for forms prepared on
        // top of it.
        Monster& monster = arena.Spawn(c.prefab, {0.0f, 0.0f}, [&](engine::Object& object) {
            if (c.isElite) object.Get<Monster>()->MakeElite();
            c.prepare(object);
        });
        EXPECT_NEAR(monster.Health()->maxHealth.Get(), c.health, 0.01f);
        // The maximum changes during the spawn, so current health must be filled up afterwards;
        // otherwise the monster would appear wounded.
        EXPECT_EQ(monster.Health()->CurrentHealth(), monster.Health()->maxHealth.Get());
        EXPECT_EQ(monster.experience, c.experience);
        arena.game.ServerWorld().Destroy(monster.GetObject());
    }
}

// Plain ints compare with the literals below and print as numbers when a test fails.
std::vector<int> Bytes(const net::NetworkWriter& writer) {
    std::vector<int> bytes;
    for (const std::byte b : writer.Data()) bytes.push_back(std::to_integer<int>(b));
    return bytes;
}

// Writes all fields in order with no mask in front, which is what a newly arrived client needs.
std::vector<int> FullState(const net::NetworkBehaviour& component) {
    net::NetworkWriter writer;
    component.WriteFullState(writer);
    return Bytes(writer);
}

// Writes a mask of the changed fields and then only their values. It does not clear the dirty bits
// itself, so callers do that between checks.
std::vector<int> Delta(const net::NetworkBehaviour& component) {
    net::NetworkWriter writer;
    component.WriteDelta(writer);
    return Bytes(writer);
}

std::vector<int> Concat(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

const std::vector<int> MinusTen{0, 0, 0, 0, 0, 0, 0x24, 0xC0};
const std::vector<int> OneAndAHalf{0, 0, 0, 0, 0, 0, 0xF8, 0x3F};
const std::vector<int> ZeroDouble(8, 0);

TEST(MonsterForms, SynchronisedStateIsWrittenInItsWireOrder) {
    MonsterArena arena(1);
    ASSERT_TRUE(arena.game.isConnected);
    engine::World& server = arena.game.ServerWorld();
    const auto make = [&](const char* prefab) -> engine::Object& { return *server.Instantiate(prefab, {}); };

    auto& monster = *make(MonsterTemplates::Skeleton).Get<Monster>();
    EXPECT_EQ(FullState(monster), Concat({{1, 0}, ZeroDouble, ZeroDouble, {0}})) << "match -1 as zigzag 1";
    monster.ClearDirty();
    monster.matchId = 2;
    monster.riseUntil = 1.5;
    // The mask 1 | 4 names the first and third fields. Match 2 is written as zigzag 4, followed by
    // the eight bytes of riseUntil.
    EXPECT_EQ(Delta(monster), Concat({{1 | 4, 4}, OneAndAHalf}));
    monster.ClearDirty();
    monster.isElite = true;
    monster.riseFromSky = true;
    // Bits 2 and 16 mark the two flags, each sent as one byte of value 1. The earlier changes are
    // absent because ClearDirty ran in between.
    EXPECT_EQ(Delta(monster), (std::vector<int>{2 | 16, 1, 1}));

    auto& bat = *make(MonsterTemplates::Bat).Get<game::BatAI>();
    EXPECT_EQ(FullState(bat), (std::vector<int>{0}));
    bat.ClearDirty();
    bat.SetState(game::BatAI::State::Swoop, 0.55f);
    // Mask 1, then the state as 1. The duration of 0.55 is not sent, so clients learn only which
    // state began.
    EXPECT_EQ(Delta(bat), (std::vector<int>{1, 1}));

    auto& cyclops = *make(MonsterTemplates::Cyclops).Get<game::CyclopsAI>();
    EXPECT_EQ(FullState(cyclops), Concat({MinusTen, {0}, MinusTen}));
    cyclops.ClearDirty();
    cyclops.MakeGuardian(nullptr);
    cyclops.leapStart = 1.5;
    EXPECT_EQ(Delta(cyclops), Concat({{2 | 4, 1}, OneAndAHalf}));

    auto& slime = *make(MonsterTemplates::Slime).Get<game::SlimeAI>();
    EXPECT_EQ(FullState(slime), Concat({{0}, MinusTen, {0}}));
    slime.ClearDirty();
    slime.MakeTreasure();
    // MakeTreasure changes two flags, the first and third fields, because a treasure slime is also
    // marked small. The hop time between them is untouched and left out.
    EXPECT_EQ(Delta(slime), (std::vector<int>{1 | 4, 1, 1}));
}

TEST(MonsterForms, ClientsSeeTheFormsTheServerGaveBeforeTheSpawn) {
    MonsterArena arena(2);
    ASSERT_TRUE(arena.game.isConnected);
    arena.SendPlayersAway();
    Monster& slime = arena.Spawn(MonsterTemplates::Slime, {0.0f, 0.0f},
                                 [](engine::Object& object) { object.Get<game::SlimeAI>()->MakeTreasure(); });
    Monster& guardian = arena.Spawn(MonsterTemplates::Cyclops, {3.0f, 0.0f}, true);
    // Net ids are shared between server and clients while object pointers are not, so the id is
    // the link. The result is null until the spawn message has arrived.
    const auto copyOn = [&](int client, const Monster& monster) -> engine::Object* {
        const auto* identity = monster.GetObject().Get<net::NetworkIdentity>();
        auto* copy = net::NetworkContext::Of(arena.game.ClientWorld(client)).Client().FindIdentity(identity->NetId());
        return copy ? &copy->GetObject() : nullptr;
    };
    ASSERT_TRUE(arena.game.StepUntil([&] { return copyOn(0, slime) && copyOn(1, guardian); }));
    for (int client = 0; client < 2; ++client) {
        SCOPED_TRACE(client);
        const auto* seenSlime = copyOn(client, slime)->Get<game::SlimeAI>();
        EXPECT_TRUE(seenSlime->treasure.Get());
        EXPECT_TRUE(seenSlime->small.Get());
        engine::Object& seenCyclops = *copyOn(client, guardian);
        EXPECT_TRUE(seenCyclops.Get<Monster>()->isElite.Get());
        EXPECT_FLOAT_EQ(seenCyclops.LocalScale().x, Monster::EliteScale);
        const auto& elites = Monster::ClientElites(arena.game.ClientWorld(client));
        // The treasure slime is not listed, so of the two monsters only the cyclops counts.
        ASSERT_EQ(elites.size(), 1u);
        EXPECT_EQ(elites[0].Get(), seenCyclops.Get<Monster>());
    }
    EXPECT_TRUE(Monster::ClientElites(arena.game.ServerWorld()).empty());
}

// Alerts share the number pool with damage figures. They are picked out as active, critical
// entries in yellow: much green and little blue. A world without CombatFX gives 0.
int AlertsShown(engine::World& world) {
    const game::CombatFX* fx = game::CombatFX::Get(world);
    if (!fx) return 0;
    return static_cast<int>(std::ranges::count_if(fx->Numbers(), [](const game::CombatFX::Number& number) {
        return number.active && number.crit && number.color.g > 0.8f && number.color.b < 0.3f;
    }));
}

TEST(MonsterForms, AnAlertReachesEveryClientAtMostOnceInSixSeconds) {
    MonsterArena arena(2);
    ASSERT_TRUE(arena.game.isConnected);
    arena.SendPlayersAway();
    Monster& monster = arena.Spawn(MonsterTemplates::Skeleton, {0.0f, 0.0f});
    arena.game.Step(3);
    // Taken per client before the call, so alerts already on screen do not count.
    const int shownBefore[2] = {AlertsShown(arena.game.ClientWorld(0)), AlertsShown(arena.game.ClientWorld(1))};
    monster.Alert();
    monster.Alert();
    arena.game.Step(3);
    for (int client = 0; client < 2; ++client) {
        EXPECT_EQ(AlertsShown(arena.game.ClientWorld(client)), shownBefore[client] + 1) << client;
    }
    EXPECT_EQ(game::CombatFX::Get(arena.game.ServerWorld()), nullptr) << "nothing shown headless";
    // 300 steps of 0.02 s. Together with the 3 steps before them 6.06 s have passed, just over the
    // wait.
    arena.game.Step(static_cast<int>(6.0 / 0.02));
    // Counted afresh, because the first alert may have faded out of the pool by now.
    const int afterWait = AlertsShown(arena.game.ClientWorld(0));
    monster.Alert();
    arena.game.Step(3);
    EXPECT_EQ(AlertsShown(arena.game.ClientWorld(0)), afterWait + 1);
}

}  // namespace
