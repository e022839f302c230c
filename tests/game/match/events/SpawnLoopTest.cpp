#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/physics/RigidBody.hpp"

#include "net/core/NetworkClient.hpp"

#include "game/monsters/MonsterTemplates.hpp"

#include "tests/game/match/events/EventGame.hpp"

#include <gtest/gtest.h>

namespace {

using game::Match;
using matchtest::EventGame;

// The loop's first tick comes 6 s after the go with a cap of 2, then one tick every 4 s; each
// monster carries the match, rises from the ground, stands inside the zone's ring and is no elite
// before 40 s. A list already at the cap gains none, and a dead or destroyed monster stops counting.
TEST(SpawnLoop, TicksFillTheArenaUpToTheCapAndPruneTheDead) {
    EventGame game(1);
    ASSERT_TRUE(game.isConnected);
    game.OnlyWalkers();
    Match& match = game.StartLive({0});
    game.Watch([&] { return !match.monsters.empty(); }, 400);
    ASSERT_EQ(match.monsters.size(), 1u);
    const double first = game.SinceGo(match);
    // The go is seen at a half-second poll, in the go's frame or the next poll.
    EXPECT_GE(first, 6.0 - 0.03);
    EXPECT_LE(first, 6.55);
    game.Watch([&] { return match.monsters.size() == 2; }, 400);
    EXPECT_NEAR(game.SinceGo(match) - first, 4.0, 0.05);
    for (game::Monster* monster : EventGame::Monsters(match)) {
        EXPECT_EQ(monster->matchId.Get(), match.matchId);
        EXPECT_FALSE(monster->isElite.Get());
        EXPECT_FALSE(monster->riseFromSky.Get());
        EXPECT_GT(monster->riseUntil.Get(), 0.0);
        const float distance = engine::Vec2::Distance(monster->GetObject().Position().XY(), match.centerPosition.XY());
        EXPECT_GE(distance, game.Games().monsterMinRadius - 1e-3f);
        EXPECT_LE(distance, 25.0f - 2.0f + 1e-3f);
    }
    // At 14 s the cap is 4: two event monsters fill it and the tick adds none.
    const engine::Vec2 far = match.centerPosition.XY() + engine::Vec2{0.0f, 9.0f};
    game.Matches().SpawnEventMonster(match, game::MonsterTemplates::Skeleton, far, {}, true);
    game.Matches().SpawnEventMonster(match, game::MonsterTemplates::Skeleton, far, {}, true);
    game.WatchSeconds(4.5);
    EXPECT_EQ(match.monsters.size(), 4u);
    // One killed, one destroyed: both are pruned at the next tick (18 s, cap 4), which spawns one.
    ASSERT_TRUE(EventGame::Kill(*EventGame::Monsters(match)[0]->Health()));
    game.NetServer().Destroy(EventGame::Monsters(match)[1]->GetObject());
    game.WatchSeconds(4.0);
    EXPECT_EQ(match.monsters.size(), 3u);
}

TEST(SpawnLoop, FromFortySecondsSomeBecomeEliteButNeverMoreThanTwoAlive) {
    EventGame game(1);
    ASSERT_TRUE(game.isConnected);
    // The loop itself spawns nothing here; the test calls the single spawn by hand.
    game.NoMonsters();
    Match& match = game.StartLive({0});
    const double cases[] = {39.5, 40.0};
    for (const double since : cases) {
        SCOPED_TRACE(since);
        game.Watch([&] { return game.SinceGo(match) >= since; }, 2500);
        game.Matches().DestroyObjects(match.monsters);
        game.Step();
        for (int i = 0; i < 80; ++i) game.Matches().SpawnSingleMonster(match, game::MonsterTemplates::Skeleton);
        EXPECT_EQ(match.monsters.size(), 80u);
        EXPECT_EQ(game::MatchManager::CountElites(match), since < 40.0 ? 0 : 2);
    }
    // A dead elite no longer counts: the next successful draw makes another.
    game.WatchSeconds(1.4);
    for (game::Monster* monster : EventGame::Monsters(match)) {
        if (monster->isElite.Get()) {
            ASSERT_TRUE(EventGame::Kill(*monster->Health()))
                << monster->IsRising() << " " << monster->Health()->CurrentHealth() << " " << monster->riseUntil.Get()
                << " " << game.NetworkNow();
            break;
        }
    }
    EXPECT_EQ(game::MatchManager::CountElites(match), 1);
    for (int i = 0; i < 80; ++i) game.Matches().SpawnSingleMonster(match, game::MonsterTemplates::Skeleton);
    EXPECT_EQ(game::MatchManager::CountElites(match), 2);
}

// Nothing is spawned when every try lands on a blocking collider, without a template, or in an
// arena without a zone.
TEST(SpawnLoop, SpawnsNothingWithoutRoomTemplateOrZone) {
    EventGame game(1);
    ASSERT_TRUE(game.isConnected);
    Match& match = game.StartLive({0});
    engine::World& world = game.ServerWorld();
    engine::Object& wall = world.CreateObject("Wall");
    wall.SetLayer(engine::PhysicsWorld::Of(world).LayerIndex("World"));
    wall.SetPosition(match.centerPosition);
    wall.Add<engine::RigidBody>(engine::BodyType::Static);
    wall.Add<engine::BoxCollider>(engine::Vec2{80.0f, 80.0f});
    game.Step();
    for (int i = 0; i < 10; ++i) game.Matches().SpawnSingleMonster(match, game::MonsterTemplates::Skeleton);
    EXPECT_TRUE(match.monsters.empty());
    game.NetServer().Destroy(wall);
    game.Step();

    game.Matches().SpawnSingleMonster(match, "");
    EXPECT_TRUE(match.monsters.empty());
    match.border = {};
    game.Matches().SpawnSingleMonster(match, game::MonsterTemplates::Skeleton);
    EXPECT_TRUE(match.monsters.empty());
}

// An event's action runs before the network spawn: the client's first view of the monster already
// has it elite and dropping from the sky.
TEST(SpawnLoop, AnEventMonsterReachesTheClientInTheStateItsActionGave) {
    EventGame game(1);
    ASSERT_TRUE(game.isConnected);
    Match& match = game.StartLive({0});
    engine::Object* spawned = game.Matches().SpawnEventMonster(
        match, game::MonsterTemplates::Ninja, match.centerPosition.XY() + engine::Vec2{3.0f, 0.0f},
        [](engine::Object& object) {
            object.Get<game::Monster>()->MakeElite();
            object.Get<game::Monster>()->StartRising(true, 0.5f);
        },
        true);
    ASSERT_NE(spawned, nullptr);
    const std::uint32_t netId = spawned->Get<net::NetworkIdentity>()->NetId();
    game::Monster* seen = nullptr;
    ASSERT_TRUE(game.StepUntil([&] {
        net::NetworkIdentity* identity = net::NetworkContext::Of(game.ClientWorld(0)).Client().FindIdentity(netId);
        seen = identity ? identity->GetObject().Get<game::Monster>() : nullptr;
        return seen != nullptr;
    }));
    EXPECT_TRUE(seen->isElite.Get());
    EXPECT_TRUE(seen->riseFromSky.Get());
    EXPECT_EQ(seen->GetObject().LocalScale().x, game::Monster::EliteScale);
    EXPECT_EQ(match.monsters.back().Get(), spawned);

    // A bat is in place at once; every other monster rises from the ground.
    game.Matches().SpawnSingleMonster(match, game::MonsterTemplates::Bat);
    EXPECT_FALSE(match.monsters.back().Get()->Get<game::Monster>()->IsRising());
    game.Matches().SpawnSingleMonster(match, game::MonsterTemplates::Slime);
    EXPECT_TRUE(match.monsters.back().Get()->Get<game::Monster>()->IsRising());
}

}  // namespace
