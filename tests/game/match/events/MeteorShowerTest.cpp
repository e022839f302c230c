#include "game/match/MeteorShower.hpp"

#include "tests/game/match/events/EventGame.hpp"

#include <gtest/gtest.h>

#include <map>

namespace {

using game::Match;
using game::MeteorShower;
using matchtest::EventGame;

void GiveHealth(game::LobbyPlayer& player, float amount) {
    game::Health& health = *player.Health();
    health.maxHealth = amount;
    health.currentHealth = amount;
}

// Waves come 2 s after the start and then every 1.2 s, eleven in all; every impact is listed in
// the match from its wave until it lands, 1.5 to 2.2 s later, and the shower ends by 16.2 s.
TEST(MeteorShower, WavesAreListedUntilTheyLandOnTime) {
    EventGame game(1);
    ASSERT_TRUE(game.isConnected);
    Match& match = game.StartLive({0}, 1);
    // Away from the lava of an opening volcano.
    for (std::size_t i = 0; i < match.players.size(); ++i) {
        GiveHealth(*match.players[i].Get(), 1.0e6f);
        match.players[i].Get()->GetObject().SetPosition(match.centerPosition + engine::Vec3{12.0f, 4.0f * static_cast<float>(i), 0.0f});
    }
    const double start = game.fixture.ServerTime();
    EXPECT_EQ(game.Matches().StartMeteorShowerForTest(), 1);
    std::vector<double> waves;
    std::map<double, double> listedAt;  // landing time -> when it was listed
    std::vector<double> landedLate;
    std::vector<MeteorShower::Impact> before;
    for (int frame = 0; frame < 900; ++frame) {
        game.WatchSeconds(0.02);
        const double now = game.fixture.ServerTime();
        bool isNewWave = false;
        for (const MeteorShower::Impact& impact : match.meteors) {
            if (listedAt.emplace(impact.time, now).second) isNewWave = true;
        }
        if (isNewWave) waves.push_back(now - start);
        for (const MeteorShower::Impact& impact : before) {
            if (std::find(match.meteors.begin(), match.meteors.end(), impact) == match.meteors.end())
                landedLate.push_back(now - impact.time);
        }
        before = match.meteors;
    }
    ASSERT_EQ(waves.size(), 11u);
    EXPECT_NEAR(waves[0], 2.0, 0.03);
    for (std::size_t i = 1; i < waves.size(); ++i) EXPECT_NEAR(waves[i] - waves[i - 1], 1.2, 0.03);
    for (const auto& [landing, listed] : listedAt) {
        EXPECT_GE(landing - listed, 1.5 - 1e-6);
        EXPECT_LE(landing - listed, 2.2 + 1e-6);
    }
    EXPECT_EQ(landedLate.size(), listedAt.size());
    for (double late : landedLate) EXPECT_LT(late, 0.021);
    EXPECT_TRUE(match.meteors.empty());
    // Each interval counts from the frame that sent the wave before.
    EXPECT_NEAR(waves.back(), 14.0, 0.25);
    EXPECT_EQ(game.Times(0, "Meteor shower! Dodge the red circles!"), 1);
    // Standing still, both players were hit by their near impacts.
    for (const auto& entry : match.players) {
        EXPECT_LT(entry.Get()->Health()->CurrentHealth(), 1.0e6f);
        EXPECT_EQ(entry.Get()->Health()->LastEnvironmentCause().value_or(""), "hit by a meteor");
    }
}

// A match reset mid-shower: its impacts leave the match's list at once and none lands afterwards.
TEST(MeteorShower, AMatchEndingMidShowerLeavesNoImpactsAndHurtsNobody) {
    EventGame game(1);
    ASSERT_TRUE(game.isConnected);
    Match& match = game.StartLive({0});
    game::LobbyPlayer& player = game.Record(0);
    GiveHealth(player, 1.0e6f);
    player.GetObject().SetPosition(match.centerPosition + engine::Vec3{12.0f, 0.0f, 0.0f});
    game.Matches().StartUnicornRain(match);
    game.WatchSeconds(0.1);
    game.Matches().StartMeteorShower(match);
    game.WatchSeconds(3.0);
    ASSERT_FALSE(match.meteors.empty());
    game.Matches().ResetMatch(match);
    game.Step();
    EXPECT_TRUE(match.meteors.empty());
    const float health = player.Health()->CurrentHealth();
    game.WatchSeconds(4.0);
    EXPECT_EQ(player.Health()->CurrentHealth(), health);
    EXPECT_TRUE(match.meteors.empty());
    EXPECT_EQ(game.Times(0, "It's raining unicorns! Dodge the red circles!"), 1);
}

// One shower hurts a target at most once in 0.7 s; another shower keeps its own record. The
// least damage holds against any defence; the cause names what fell.
TEST(MeteorShower, OneShowerHurtsATargetOnceInItsGrace) {
    EventGame game(1);
    ASSERT_TRUE(game.isConnected);
    Match& match = game.StartLive({0});
    game::Health& health = *game.Record(0).Health();
    GiveHealth(game.Record(0), 1000.0f);
    const engine::Vec2 at = game.Record(0).GetObject().Position().XY();
    MeteorShower::LastHits meteors;
    MeteorShower::LastHits unicorns;
    struct Case {
        const char* name;
        engine::Vec2 impact;
        double time;
        MeteorShower::LastHits* shower;
        bool unicorn;
        bool hurts;
    };
    const Case cases[] = {
        {"beside, inside the width", at + engine::Vec2{1.2f, 0.0f}, 100.0, &meteors, false, true},
        {"again 0.5 s later", at, 100.5, &meteors, false, false},
        {"the other shower", at, 100.5, &unicorns, true, true},
        {"0.8 s after the first", at, 100.8, &meteors, false, true},
        {"above, outside the flat height", at + engine::Vec2{0.0f, 1.0f}, 110.0, &meteors, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float before = health.CurrentHealth();
        MeteorShower::TryHit(&health, c.impact, c.time, *c.shower, c.unicorn);
        if (!c.hurts) {
            EXPECT_EQ(health.CurrentHealth(), before);
            continue;
        }
        EXPECT_GE(before - health.CurrentHealth(), 12.0f);
        EXPECT_LE(before - health.CurrentHealth(), 24.0f);
        EXPECT_EQ(health.LastEnvironmentCause().value_or(""), c.unicorn ? "hit by a falling unicorn" : "hit by a meteor");
    }
    static_cast<void>(match);
}

}  // namespace
