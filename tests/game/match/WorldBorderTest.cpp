/*
 * Checks the shrinking zone, first as a pure function of the go time and the present time, then on
 * a running match server. The server tests start a match, wait out the countdown, and then set the
 * zone's go time back to reach a later phase without playing through the earlier ones. From that
 * time follow the radius, the damage to players outside and which shelters go out. Rewinding works
 * only if the server clock is already further along than the wanted age, so some tests let it run
 * ahead before the match starts.
 */
#include "game/match/ArenaCamp.hpp"
#include "game/match/WorldBorder.hpp"

#include "tests/game/match/ZoneGame.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using game::GameMode;
using game::WorldBorder;
using matchtest::MatchGame;
using matchtest::ZoneGame;

TEST(WorldBorderTimeline, FollowsThePhasesFromTheGo) {
    struct Case {
        double secondsAfterGo;
        int phase;
        bool shrinking;
        float radius;
        float remaining;
    };
    const Case cases[] = {
        {0.0, 0, false, 25.0f, 30.0f},
        {29.5, 0, false, 25.0f, 0.5f},
        {30.0, 0, true, 25.0f, 30.0f},
        {45.0, 0, true, 21.0f, 15.0f},
        {60.0, 1, false, 17.0f, 20.0f},
        {100.0, 1, true, 17.0f + (10.0f - 17.0f) * 20.0f / 30.0f, 10.0f},
        {110.0, 2, false, 10.0f, 15.0f},
        {137.5, 2, true, 7.5f, 12.5f},
        {150.0, 3, false, 5.0f, 0.0f},
        {1000.0, 3, false, 5.0f, 0.0f},
    };
    // A go other than zero shows that the difference of the two times counts, not the time itself.
    const double go = 500.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.secondsAfterGo);
        const WorldBorder::Timeline timeline = WorldBorder::Evaluate(go, go + c.secondsAfterGo);
        EXPECT_EQ(timeline.phase, c.phase);
        EXPECT_EQ(timeline.shrinking, c.shrinking);
        EXPECT_NEAR(timeline.radius, c.radius, 1e-3);
        EXPECT_NEAR(timeline.secondsRemaining, c.remaining, 1e-3);
    }
}

TEST(WorldBorderTimeline, HoldsStillBeforeTheGo) {
    // A negative go means the match has not begun; the present time is then ignored, however late
    // it is.
    const WorldBorder::Timeline timeline = WorldBorder::Evaluate(-1.0, 12345.0);
    EXPECT_EQ(timeline.phase, 0);
    EXPECT_FALSE(timeline.shrinking);
    EXPECT_EQ(timeline.radius, 25.0f);
    EXPECT_EQ(timeline.secondsRemaining, 30.0f);
    EXPECT_EQ(WorldBorder::ShrinkDuration(), 150.0f);
}

TEST(WorldBorder, IsSetUpAtTheStartAndGoesLiveAtTheGo) {
    ZoneGame game(1);
    ASSERT_TRUE(game.isConnected);
    game::Match& match = game.StartWith({0}, GameMode::Deathmatch);
    ASSERT_NE(match.border.Get(), nullptr);
    WorldBorder& zone = ZoneGame::Zone(match);
    EXPECT_EQ(zone.MatchId(), match.matchId);
    EXPECT_FALSE(zone.HasStarted());
    // The scale is the diameter, twice the starting radius of 25.
    EXPECT_EQ(zone.GetObject().LocalScale().x, 50.0f);
    EXPECT_EQ(zone.SecondsRemaining(), 30.0f);
    EXPECT_EQ(zone.NextRadius(), 17.0f);
    EXPECT_EQ(zone.CurrentDamage(), 4);

    game.StepSeconds(game::MatchManager::StartCountdownSeconds + 0.1);
    ASSERT_TRUE(zone.HasStarted());
    EXPECT_NEAR(zone.goNetTime.Get(), game.NetworkNow(), 0.2);
    EXPECT_TRUE(zone.IsRunning());
}

TEST(WorldBorder, HurtsPlayersOutsideOnceASecondByPhase) {
    ZoneGame game(1);
    ASSERT_TRUE(game.isConnected);
    // Late enough in the server's life that every phase can be set up by an earlier go.
    game.fixture.game->Step(1000, 0.25);
    game::Match& match = game.StartWith({0}, GameMode::Deathmatch);
    WorldBorder& zone = ZoneGame::Zone(match);
    game.StepSeconds(game::MatchManager::StartCountdownSeconds + 0.1);
    game::LobbyPlayer& player = game.Record(0);

    struct Case {
        double secondsAfterGo;
        int damage;
    };
    // Each age stays in its phase for the eight seconds played below: 5 to 13, 70 to 78, 115 to
    // 123 and 200 to 208.
    for (const Case c : {Case{5.0, 4}, Case{70.0, 8}, Case{115.0, 15}, Case{200.0, 25}}) {
        SCOPED_TRACE(c.secondsAfterGo);
        zone.goNetTime = game.NetworkNow() - c.secondsAfterGo;
        EXPECT_EQ(zone.CurrentDamage(), c.damage);
        // At 30 the player is outside even the widest circle, so one distance serves all four
        // phases.
        ZoneGame::Place(player, match, 30.0f);
        // One tick a second, each either a hit for the phase's damage or a miss of the hit roll.
        int hits = 0;
        for (int second = 0; second < 8; ++second) {
            // Healing before the reading keeps the player alive through the heavier phases and
            // makes the loss that of a single second.
            player.Health()->Heal(10000);
            const float before = ZoneGame::Hp(player);
            game.StepSeconds(1.0);
            const float lost = before - ZoneGame::Hp(player);
            EXPECT_TRUE(lost == 0.0f || lost == static_cast<float>(c.damage)) << lost;
            hits += lost > 0.0f ? 1 : 0;
        }
        EXPECT_GT(hits, 0);
    }
}

TEST(WorldBorder, SparesPlayersOnTheCircleAndOfOtherMatches) {
    ZoneGame game(2);
    ASSERT_TRUE(game.isConnected);
    game::Match& match = game.StartWith({0, 1}, GameMode::Deathmatch);
    game.StepSeconds(game::MatchManager::StartCountdownSeconds + 0.1);
    game::LobbyPlayer& onCircle = game.Record(0);
    game::LobbyPlayer& elsewhere = game.Record(1);
    // Exactly on the edge, which counts as inside. Five seconds after the go the zone is still in
    // its first hold, so the edge does not move.
    ZoneGame::Place(onCircle, match, 25.0f);
    ZoneGame::Place(elsewhere, match, 40.0f);
    // Stands well outside this circle but is recorded in another match, and that alone has to
    // spare the player.
    elsewhere.currentMatchId = match.matchId + 1;
    const float circleBefore = ZoneGame::Hp(onCircle);
    const float elsewhereBefore = ZoneGame::Hp(elsewhere);
    game.StepSeconds(5.0);
    EXPECT_EQ(ZoneGame::Hp(onCircle), circleBefore);
    EXPECT_EQ(ZoneGame::Hp(elsewhere), elsewhereBefore);
    EXPECT_FALSE(ZoneGame::Zone(match).IsOutside(onCircle.GetObject().Position().XY()));
}

TEST(WorldBorder, PutsOutTheShelterItHasPassedForGood) {
    ZoneGame game(1);
    ASSERT_TRUE(game.isConnected);
    // Runs the clock 250 s ahead; otherwise a go 60 s in the past could be negative and read as
    // not begun.
    game.fixture.game->Step(1000, 0.25);
    game::Match& match = game.StartWith({0}, GameMode::Deathmatch);
    // Subtracts the fire's offset so that the fire, and not the object's origin, lies at the given
    // distance.
    auto addShelter = [&](float distance) -> game::ArenaCamp& {
        engine::Object& object = game.ServerWorld().CreateObject("ArenaCamp");
        auto& camp = object.Add<game::ArenaCamp>();
        object.SetPosition(match.centerPosition + engine::Vec3{distance, 0.0f, 0.0f} -
                           engine::Vec3{game::ArenaCamp::FireOffset.x, game::ArenaCamp::FireOffset.y, 0.0f});
        camp.matchId = match.matchId;
        return camp;
    };
    game::ArenaCamp& outer = addShelter(20.0f);
    game::ArenaCamp& inner = addShelter(4.0f);
    game.Step();
    // Before the go the zone holds its full radius and nothing goes out.
    EXPECT_TRUE(outer.active.Get());

    WorldBorder& zone = ZoneGame::Zone(match);
    game.StepSeconds(game::MatchManager::StartCountdownSeconds + 0.1);
    zone.goNetTime = game.NetworkNow() - 60.0;  // radius 17
    game.Step(2);
    EXPECT_FALSE(outer.active.Get());
    EXPECT_TRUE(inner.active.Get());
    EXPECT_FALSE(game::ArenaCamp::IsSheltered(game.ServerWorld(), outer.Center(), match.matchId));

    // The circle would cover the fire at 20 again, so its staying out shows that the change is not
    // undone.
    zone.goNetTime = game.NetworkNow() - 20.0;  // back to radius 25: the fire stays out
    game.Step(2);
    EXPECT_FALSE(outer.active.Get());
}

TEST(WorldBorder, SendsOnlyRadiusChangesAboveTheTolerance) {
    ZoneGame game(1);
    ASSERT_TRUE(game.isConnected);
    game::Match& match = game.StartWith({0}, GameMode::Deathmatch);
    WorldBorder& zone = ZoneGame::Zone(match);
    game.StepSeconds(game::MatchManager::StartCountdownSeconds + 0.1);
    // Every write of a new value is sent; a value left alone is not.
    zone.currentRadius = 25.0005f;
    game.Step();
    EXPECT_EQ(zone.currentRadius.Get(), 25.0005f);

    zone.currentRadius = 25.002f;
    game.Step();
    EXPECT_EQ(zone.currentRadius.Get(), 25.0f);
}

}  // namespace
