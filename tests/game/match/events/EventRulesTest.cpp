/*
 * Checks the rules behind match events as plain functions, with no server running: the monster
 * cap, compass words, the drawing and timing of the event plan, meteor spots and the volcano's
 * radii and chests. Most tests walk a table of inputs and expected results, with values set close
 * to the points where a result changes. The random rules are run over fixed seeds, so a failure
 * can be repeated exactly. The event plan is followed from the weighted pick, through whole plans
 * and their log line, to the tick at which an entry runs.
 */
#include "engine/math/Random.hpp"

#include "game/match/Match.hpp"
#include "game/match/MatchManager.hpp"
#include "game/match/MeteorShower.hpp"
#include "game/match/VolcanoEvent.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

namespace {

using game::MatchManager;
using game::MeteorShower;
using game::VolcanoEvent;
using Type = MatchManager::MatchEventType;

// The cap is 2 plus one for each full seven seconds, cut off at the maximum. 153 / 7 gives 21 and
// a cap of 23, and one second later it is 24; 70 s would give 12 but stops at 5.
TEST(SpawnLoopRules, TheCapGrowsByOneEverySevenSecondsUpToTheMaximum) {
    struct Case {
        int seconds;
        int maximum;
        int cap;
    };
    const Case cases[] = {{0, 24, 2},  {6, 24, 2},    {7, 24, 3},   {13, 24, 3},  {20, 24, 4},
                          {24, 24, 5}, {153, 24, 23}, {154, 24, 24}, {1000, 24, 24}, {70, 5, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(MatchManager::MonsterCap(c.seconds, c.maximum), c.cap);
    }
}

// The angle is divided into steps of 45 degrees and rounded: 22.5 is half a step and goes to 0,
// east, while 67.5 is one and a half and goes to 2, north. Steps wrap after eight, so 350 becomes
// step 8 and is east again.
TEST(EventRules, CompassWordsRoundHalvesToEven) {
    struct Case {
        float degrees;
        const char* word;
    };
    const Case cases[] = {{0.0f, "east"},        {22.5f, "east"},   {22.6f, "north-east"}, {67.5f, "north"},
                          {90.0f, "north"},      {135.0f, "north-west"}, {180.0f, "west"}, {-90.0f, "south"},
                          {-45.0f, "south-east"}, {350.0f, "east"}, {337.4f, "south-east"}, {-180.0f, "west"},
                          {720.0f, "east"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        EXPECT_EQ(MatchManager::DirectionWord(c.degrees), c.word);
    }
    game::Match match;
    match.centerPosition = {200.0f, -100.0f, 0.0f};
    EXPECT_EQ(MatchManager::Direction(match, {200.0f, -90.0f}), "north");
    // A point on the centre itself has no direction; its angle counts as 0, hence east.
    EXPECT_EQ(MatchManager::Direction(match, {200.0f, -100.0f}), "east");
    EXPECT_EQ(MatchManager::Direction(match, {190.0f, -110.0f}), "south-west");
}

TEST(EventRules, TheRingWithoutAZone) {
    // A match made this way has no border, so the ring has to come from fixed distances.
    const game::Match match;
    EXPECT_EQ(MatchManager::OuterRing(match), (engine::Vec2{10.5f, 17.5f}));
}

TEST(EventRules, TheWeightedPickWalksThePoolInOrder) {
    const std::set<Type> none;
    // The sets name what has already been drawn, so this one leaves two rows of weight 3 to choose
    // from.
    std::set<Type> allButTwo;
    for (const MatchManager::PoolEntry& entry : MatchManager::EventPool) allButTwo.insert(entry.type);
    allButTwo.erase(Type::BatSwarm);
    allButTwo.erase(Type::SlimeRain);
    std::set<Type> all = allButTwo;
    all.insert(Type::BatSwarm);
    all.insert(Type::SlimeRain);
    std::set<Type> allButCyclops = all;
    allButCyclops.erase(Type::CenterCyclops);
    struct Case {
        const char* name;
        const std::set<Type>* drawn;
        bool last;
        float uniform;
        Type picked;
    };
    // The uniform number is scaled by the weights still open, and the first row whose running sum
    // reaches that value is picked. With two rows of 3, 0.5 gives 3.0 and stays in the first row,
    // while 0.5001 gives 3.0006 and moves to the second. When nothing is open, the answer is
    // BatSwarm.
    const Case cases[] = {
        {"first at zero", &none, false, 0.0f, Type::BatSwarm},
        // 29.5 in all outside the last window: 7.375 falls in the third row (6 to 8.5).
        {"quarter", &none, false, 0.25f, Type::EliteHunt},
        {"top outside the last window", &none, false, 0.9999f, Type::UnicornRain},
        // In the last window the cyclops adds 6: 35.5, and the top of the range is his.
        {"top of the last window", &none, true, 0.9999f, Type::CenterCyclops},
        {"just below the cyclops", &none, true, 29.4f / 35.5f, Type::UnicornRain},
        // Two rows of 3 left: exactly 3 still picks the first.
        {"on the boundary", &allButTwo, false, 0.5f, Type::BatSwarm},
        {"past the boundary", &allButTwo, false, 0.5001f, Type::SlimeRain},
        {"drawn rows are skipped", &allButTwo, true, 0.0f, Type::BatSwarm},
        {"only the cyclops, outside the last window", &allButCyclops, false, 0.5f, Type::BatSwarm},
        {"only the cyclops, last window", &allButCyclops, true, 0.5f, Type::CenterCyclops},
        {"everything drawn", &all, true, 0.5f, Type::BatSwarm},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MatchManager::PickEvent(*c.drawn, c.last, c.uniform), c.picked);
    }
}

// Over many seeded plans: the last window always, about 40 % of plans with two events (missing
// the first or the second window about equally), no type twice, the centre cyclops only last.
TEST(EventRules, PlansKeepTheLastWindowAndNeverRepeatAType) {
    constexpr int Plans = 4000;
    int twoEvents = 0;
    int withoutFirst = 0;
    int lastCyclops = 0;
    for (int seed = 1; seed <= Plans; ++seed) {
        engine::Random random(static_cast<std::uint64_t>(seed));
        const std::vector<MatchManager::PlannedEvent> plan = MatchManager::DrawEventPlan(random);
        ASSERT_TRUE(plan.size() == 2 || plan.size() == 3);
        const MatchManager::PlannedEvent& last = plan.back();
        ASSERT_GE(last.time, 98.0f);
        ASSERT_LE(last.time, 122.0f);
        std::set<Type> types;
        for (std::size_t i = 0; i < plan.size(); ++i) {
            // Insertion reports false for a type already in the set, which would mean a repeat
            // within the plan.
            ASSERT_TRUE(types.insert(plan[i].type).second) << "seed " << seed;
            if (i + 1 < plan.size()) {
                ASSERT_NE(plan[i].type, Type::CenterCyclops) << "seed " << seed;
            }
            if (i > 0) {
                ASSERT_LT(plan[i - 1].time, plan[i].time);
            }
        }
        if (plan.size() == 2) {
            ++twoEvents;
            // A plan of two lacks one of the earlier windows. If its first entry comes at 65 s or
            // later, it is from the second window and the first is the one left out.
            if (plan[0].time >= 65.0f) ++withoutFirst;
        }
        if (last.type == Type::CenterCyclops) ++lastCyclops;
    }
    // The margin leaves room for chance: a share of 0.4 over 4000 plans spreads by about 0.008.
    // The next check rests on some 1600 plans and gets a wider one.
    EXPECT_NEAR(twoEvents / static_cast<double>(Plans), 0.4, 0.03);
    EXPECT_NEAR(withoutFirst / static_cast<double>(twoEvents), 0.5, 0.05);
    // Against the rows left after one or two draws, 6 of about 30 to 33.
    EXPECT_NEAR(lastCyclops / static_cast<double>(Plans), 0.19, 0.03);
}

TEST(EventRules, ThePlanLineWritesWholeSeconds) {
    const std::vector<MatchManager::PlannedEvent> plan{{32.5f, Type::Fog}, {98.4f, Type::CenterCyclops}};
    // 32.5 is written as 33, so halves go up here and not to the even number as with the compass
    // words.
    EXPECT_EQ(MatchManager::PlanLine(3, plan), "Match 3 Events: Fog@33s, CenterCyclops@98s");
    EXPECT_EQ(MatchManager::PlanLine(0, {}), "Match 0 Events: ");
}

// Elapsed gains 0.5 a tick: an entry at 32.2 is due at 32.5, not at 32.0; two due at once both run.
TEST(EventRules, AnEntryRunsAtTheFirstTickThatReachesIt) {
    const std::vector<MatchManager::PlannedEvent> plan{{32.2f, Type::Fog}, {32.4f, Type::Airdrop}, {98.0f, Type::BloodMoon}};
    float elapsed = 0.0f;
    std::size_t next = 0;
    std::map<std::size_t, float> ranAt;
    while (next < plan.size()) {
        elapsed += MatchManager::EventTick;
        // Returns the index just past the last entry that is due, so the inner loop runs several
        // in one tick and nothing when none is due. Sums of 0.5 are exact in a float, which allows
        // the exact comparisons below.
        const std::size_t due = MatchManager::DueUntil(plan, next, elapsed);
        for (; next < due; ++next) ranAt[next] = elapsed;
    }
    EXPECT_EQ(ranAt[0], 32.5f);
    EXPECT_EQ(ranAt[1], 32.5f);
    EXPECT_EQ(ranAt[2], 98.0f);
}

TEST(MeteorRules, TheImpactEllipseIsFlatter) {
    struct Case {
        engine::Vec2 point;
        float extra;
        bool inside;
    };
    // The pairs close in on the edge: between 1.29 and 1.31 sideways, but between 0.97 and 1.0
    // upwards. The extra widens the ellipse, so 0.4 more takes in 1.6 and still leaves out 1.8.
    const Case cases[] = {{{1.2f, 0.0f}, 0.0f, true},  {{1.29f, 0.0f}, 0.0f, true}, {{1.31f, 0.0f}, 0.0f, false},
                          {{0.0f, 1.0f}, 0.0f, false}, {{0.0f, 0.97f}, 0.0f, true}, {{0.0f, 1.0f}, 0.1f, true},
                          {{-1.2f, 0.0f}, 0.0f, true}, {{1.6f, 0.0f}, 0.4f, true},  {{1.8f, 0.0f}, 0.4f, false}};
    const engine::Vec2 centre{10.0f, -5.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y << " +" << c.extra);
        EXPECT_EQ(MeteorShower::Contains(centre, centre + c.point, c.extra), c.inside);
    }
}

// However many players, a wave has at most 14 spots, each at least 1.7 from every other; the
// near pass comes first, one spot per player in order, unless crowded out.
TEST(MeteorRules, WavesKeepTheirSpotsApartAndAtMostFourteen) {
    struct Case {
        const char* name;
        std::vector<engine::Vec2> targets;
    };
    std::vector<engine::Vec2> crowd(20, engine::Vec2{3.0f, 3.0f});
    std::vector<engine::Vec2> spread;
    // Near spots lie within 0.8 of their player, so players 20 apart have spots at least 18.4
    // apart and never crowd each other out.
    for (int i = 0; i < 20; ++i) spread.push_back({static_cast<float>(i) * 20.0f, 0.0f});
    const Case cases[] = {{"one player", {{0.0f, 0.0f}}},
                          {"two players one apart", {{0.0f, 0.0f}, {1.0f, 0.0f}}},
                          {"twenty on one spot", crowd},
                          {"twenty far apart", spread}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::uint64_t seed = 1; seed <= 50; ++seed) {
            engine::Random random(seed);
            const std::vector<engine::Vec2> spots = MeteorShower::PickSpots(c.targets, random);
            ASSERT_FALSE(spots.empty());
            ASSERT_LE(spots.size(), 14u);
            // The first spot is placed when there is no other to keep away from, so it is always
            // the first player's.
            EXPECT_LE(engine::Vec2::Distance(spots[0], c.targets[0]), 0.8f + 1e-4f);
            for (std::size_t a = 0; a < spots.size(); ++a) {
                for (std::size_t b = a + 1; b < spots.size(); ++b)
                    ASSERT_GE(engine::Vec2::Distance(spots[a], spots[b]), 1.7f);
            }
        }
    }
    engine::Random random(7);
    // Far apart, the first twenty candidates are the players' near spots; only fourteen fit.
    const std::vector<engine::Vec2> spots = MeteorShower::PickSpots(spread, random);
    ASSERT_EQ(spots.size(), 14u);
    // Spot i belongs to player i, which shows that the wave is filled in player order and stops at
    // the limit.
    for (std::size_t i = 0; i < spots.size(); ++i) EXPECT_LE(engine::Vec2::Distance(spots[i], spread[i]), 0.8f + 1e-4f);
}

TEST(VolcanoRules, TheLavaGrowsHoldsAndCools) {
    struct Case {
        float t;
        float radius;
    };
    // These are the same figures the drawn lava has to follow, so the lava that burns and the lava
    // that is seen agree. At 5.6 s the radius is 8 * 0.6 / 3 = 1.6.
    const Case cases[] = {{-1.0f, 0.0f}, {0.0f, 0.0f}, {4.99f, 0.0f}, {5.0f, 0.0f}, {5.6f, 1.6f},  {6.0f, 8.0f / 3.0f},
                          {6.5f, 4.0f},  {8.0f, 8.0f}, {20.0f, 8.0f}, {35.99f, 8.0f}, {36.0f, 8.0f}, {38.0f, 4.0f},
                          {39.0f, 2.0f}, {40.0f, 0.0f}, {41.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_NEAR(VolcanoEvent::RadiusAt(c.t), c.radius, 1e-4f);
    }
}

TEST(VolcanoRules, TheBotsKeepAwayFromTheWholeFutureLava) {
    game::Match match;
    match.volcanoStart = 1000.0;
    struct Case {
        double t;
        float radius;
    };
    // From 1.5 s on, well before lava flows at 5 s, the bots avoid the full radius plus 0.8. Once
    // the pool shrinks the margin goes on top of the present radius, 4 + 0.8 at 38 s, and at 40 s
    // it drops to 0 together with the lava.
    const Case cases[] = {{0.0, 0.0f}, {1.4, 0.0f}, {1.5, 8.8f}, {5.0, 8.8f}, {35.9, 8.8f},
                          {36.0, 8.8f}, {38.0, 4.8f}, {39.0, 2.8f}, {40.0, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_NEAR(VolcanoEvent::DangerRadius(&match, 1000.0 + c.t), c.radius, 1e-4f);
    }
    EXPECT_EQ(VolcanoEvent::DangerRadius(nullptr, 1005.0), 0.0f);
    // A negative start stands for no volcano and gives no danger, like a null match.
    match.volcanoStart = -1.0;
    EXPECT_EQ(VolcanoEvent::DangerRadius(&match, 1005.0), 0.0f);
}

TEST(VolcanoRules, OneChestForEveryTwoLivingPlayersFromOneToThree) {
    // Half the living, rounded up and kept between 1 and 3: five give 3, twelve would give 6 but
    // stay at 3, and none still gives 1.
    const std::pair<int, int> cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {6, 3}, {12, 3}};
    for (const auto& [living, chests] : cases) {
        SCOPED_TRACE(living);
        EXPECT_EQ(VolcanoEvent::ChestCount(living), chests);
    }
}

}  // namespace
