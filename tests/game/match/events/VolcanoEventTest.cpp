#include "game/drop_loot/NetworkChest.hpp"
#include "game/match/VolcanoEvent.hpp"

#include "tests/game/match/events/EventGame.hpp"

#include <gtest/gtest.h>

namespace {

using game::Match;
using game::VolcanoEvent;
using matchtest::EventGame;

// Lava grows from 5 s, burns at 8 all through the hold and shrinks from 36 s; five living players
// get three chests landing at 9.4, 10.0 and 10.6 s as beacons 11.5 to 15 from the centre.
TEST(Volcano, BurnsThePlayersInItsLavaAndThrowsChestsByTheLiving) {
    EventGame game(1);
    ASSERT_TRUE(game.isConnected);
    // No monsters of the spawn loop: only the lava hurts here.
    game.NoMonsters();
    Match& match = game.StartLive({0}, 4);
    ASSERT_EQ(match.GetAlivePlayerCount(), 5);
    const engine::Vec3 centre = match.centerPosition;
    game::LobbyPlayer& near = game.Record(0);
    game::LobbyPlayer& close = *match.players[1].Get();
    const auto place = [&](game::LobbyPlayer& player, float distance) {
        player.GetObject().SetPosition(centre + engine::Vec3{distance, 0.0f, 0.0f});
    };
    const auto hp = [](game::LobbyPlayer& player) { return player.Health()->CurrentHealth(); };
    for (std::size_t i = 0; i < match.players.size(); ++i) place(*match.players[i].Get(), 12.0f + static_cast<float>(i) * 0.5f);

    ASSERT_EQ(game.Matches().StartVolcanoForTest(), 1);
    const double start = match.volcanoStart;
    ASSERT_GE(start, 0.0);
    EXPECT_EQ(game.Matches().StartVolcanoForTest(), 0);
    const auto at = [&] { return game.fixture.ServerTime() - start; };

    // At 5.5 s the lava is 1.33 across: a player 2 from the centre is spared, at 6.0 s (2.67) burned.
    place(close, 2.0f);
    game.Watch([&] { return at() >= 5.75; }, 400);
    EXPECT_EQ(hp(close), 100.0f);
    game.Watch([&] { return at() >= 6.25; }, 400);
    EXPECT_EQ(hp(close), 95.0f);
    place(close, 12.5f);

    std::vector<double> landings;
    std::size_t loot = match.loot.size();
    game.Watch([&] {
        if (match.loot.size() > loot) {
            landings.push_back(at());
            loot = match.loot.size();
        }
        return at() >= 11.0;
    }, 400);
    ASSERT_EQ(landings.size(), 3u);
    const double expected[] = {9.4, 10.0, 10.6};
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(landings[i], expected[i], 0.021);
    for (std::size_t i = match.loot.size() - 3; i < match.loot.size(); ++i) {
        const engine::Object& chest = *match.loot[i].Get();
        EXPECT_TRUE(chest.Get<game::NetworkChest>()->IsBeacon());
        const float distance = engine::Vec2::Distance(chest.Position().XY(), centre.XY());
        EXPECT_GE(distance, 11.5f - 1e-3f);
        EXPECT_LE(distance, 15.0f + 1e-3f);
    }

    // 7.9 from the centre: burned at 20 s (radius 8), not at 38 s (radius 4).
    game.Watch([&] { return at() >= 19.8; }, 1000);
    place(near, 7.9f);
    float before = hp(near);
    game.Watch([&] { return at() >= 20.3; }, 100);
    EXPECT_EQ(hp(near), before - 5.0f);
    place(near, 12.0f);
    game.Watch([&] { return at() >= 37.8; }, 1000);
    place(near, 7.9f);
    before = hp(near);
    game.Watch([&] { return at() >= 38.3; }, 100);
    EXPECT_EQ(hp(near), before);
    game.Watch([&] { return match.volcanoStart < 0.0; }, 200);
    EXPECT_NEAR(at(), 40.0, 0.03);
    EXPECT_EQ(game.Times(0, VolcanoEvent::EruptText), 1);
    EXPECT_EQ(game.Times(0, VolcanoEvent::ChestsText), 1);
}

}  // namespace
