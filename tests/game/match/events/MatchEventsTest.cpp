/*
 * Runs match events on a simulated server and checks what the players are told and what appears in
 * the world. The first test reads the event plan back from the captured log and watches one match
 * follow it while another's zone is closed. The later tests call the match manager directly, then
 * inspect the match's monster and loot lists, its time windows and the texts shown to a player.
 * Spawn calls take effect at once, but a text is read only after the game has stepped a little.
 * New objects are found at the end of their list, so counts and indexes depend on spawn order.
 */
#include "engine/log/Log.hpp"

#include "game/drop_loot/NetworkChest.hpp"
#include "game/match/ArenaCamp.hpp"
#include "game/monsters/BatAI.hpp"
#include "game/monsters/CyclopsAI.hpp"
#include "game/monsters/SlimeAI.hpp"
#include "game/monsters/MonsterTemplates.hpp"

#include "tests/game/match/events/EventGame.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>

namespace {

using game::Match;
using game::MatchManager;
using game::MonsterTemplates;
using matchtest::EventGame;
using Type = MatchManager::MatchEventType;

/// The start of each event's announcement.
const std::map<std::string, std::string>& Openings() {
    // Built on the first call and kept, so the returned reference stays valid. An entry ending in
    // a space is cut off before the direction, which varies with the place, so it must be compared
    // as a prefix.
    static const std::map<std::string, std::string> openings{
        {"BatSwarm", "A swarm of bats is coming!"},
        {"SlimeRain", "It's raining slimes in the "},
        {"EliteHunt", "An elite monster prowls the "},
        {"Airdrop", "A golden chest fell from the sky in the "},
        {"MonsterCamp", "Monsters guard a treasure in the "},
        {"CenterCyclops", "A cyclops awakens in the center!"},
        {"TreasureSlime", "A treasure slime appeared in the "},
        {"FireflyBloom", "The fireflies bloom! Double XP for 30s"},
        {"Fog", "A thick fog rolls in..."},
        {"MeteorShower", "Meteor shower! Dodge the red circles!"},
        {"BloodMoon", "A blood moon rises! Monsters rage and drop double loot!"},
        {"UnicornRain", "It's raining unicorns! Dodge the red circles!"}};
    return openings;
}

// Searching backwards from position 0 can match only at the very start, which makes this a prefix
// test: "It's raining slimes in the " matches whatever direction follows.
bool ShownStartingWith(const EventGame& game, int i, const std::string& opening) {
    return std::any_of(game.Shown(i).begin(), game.Shown(i).end(),
                       [&](const std::string& text) { return text.rfind(opening, 0) == 0; });
}

// The seconds are whole and are compared with the time since the go, not with server time.
struct PlanEntry {
    std::string type;
    int seconds;
};

/// The plan as logged for that match: "Match {id} Events: " and two or three "{type}@{seconds}s".
std::vector<PlanEntry> LoggedPlan(const engine::log::CaptureSink& log, int matchId) {
    // The text after the id keeps the plan of match 1 from being taken from the line of match 12.
    const std::string prefix = "Match " + std::to_string(matchId) + " Events: ";
    for (const engine::log::Line& line : log.Lines()) {
        if (line.text.rfind(prefix, 0) != 0) continue;
        std::vector<PlanEntry> plan;
        // The added separator ends the last entry like the others. "BatSwarm@40s, Fog@75s" gives
        // two passes and leaves the rest empty, which ends the loop.
        std::string rest = line.text.substr(prefix.size()) + ", ";
        for (std::size_t comma; (comma = rest.find(", ")) != std::string::npos; rest.erase(0, comma + 2)) {
            const std::string entry = rest.substr(0, comma);
            const std::size_t at = entry.find('@');
            // One malformed or unknown entry discards the whole plan, and the caller sees that as
            // an empty result. The check for '@' comes first, so back() is never called on an
            // empty entry.
            if (at == std::string::npos || entry.back() != 's' || !Openings().contains(entry.substr(0, at))) return {};
            // For "Fog@75s" the '@' is at 3 and the size is 7, so 7 - 3 - 2 = 2 characters are
            // taken: "75".
            const std::string seconds = entry.substr(at + 1, entry.size() - at - 2);
            // Signs, blanks and letters are turned away here, since std::stoi would accept some of
            // them and throw on others.
            if (seconds.empty() || seconds.find_first_not_of("0123456789") != std::string::npos) return {};
            plan.push_back({entry.substr(0, at), std::stoi(seconds)});
        }
        // The first line with the prefix decides. A plan of any other length counts as unreadable.
        return plan.size() == 2 || plan.size() == 3 ? plan : std::vector<PlanEntry>{};
    }
    return {};
}

// Each match logs its plan once its zone has started; the first planned event is announced at its
// time. In the other match the zone is closed before that time: its plan stops and nothing runs.
TEST(MatchEvents, ThePlanIsLoggedAtTheGoRunsOnTimeAndStopsWhenTheZoneCloses) {
    // Declared before the game, so it is destroyed after it and outlives everything the game may
    // log.
    engine::log::CaptureSink log;
    EventGame game(2);
    ASSERT_TRUE(game.isConnected);
    // Past the zone's whole timeline on the network clock, so that a zone can be closed at once.
    game.fixture.game->Step(520, 0.3);
    ASSERT_GT(game.NetworkNow(), game::WorldBorder::ShrinkDuration());
    Match& running = game.StartLive({0});
    Match& closing = game.StartLive({1});
    // Neither the lava of an opening volcano, the closed zone nor the events' monsters end a match here.
    for (int i = 0; i < 2; ++i) {
        game::Health& health = *game.Record(i).Health();
        health.maxHealth = 1.0e6f;
        health.currentHealth = 1.0e6f;
        game.Record(i).GetObject().SetPosition(game.Games().GetMatch(i)->centerPosition);
    }
    game.WatchSeconds(0.6);
    const std::vector<PlanEntry> plan = LoggedPlan(log, running.matchId);
    const std::vector<PlanEntry> closedPlan = LoggedPlan(log, closing.matchId);
    ASSERT_FALSE(plan.empty());
    ASSERT_FALSE(closedPlan.empty());
    // One line for each match: neither plan is missing or logged twice.
    EXPECT_EQ(log.Count("Events: "), 2);
    game::WorldBorder* zone = closing.border.Get();
    // Puts the zone's start near zero on the network clock. That clock was asserted to be past the
    // whole shrink duration, so the zone counts as closed without waiting.
    zone->goNetTime = 0.001;
    ASSERT_TRUE(zone->IsClosed());

    const int first = plan.front().seconds;
    const std::string& opening = Openings().at(plan.front().type);
    // Waits for the later of the two first events, so the closed match has had its chance to
    // announce too. With first events at 40 and 55 the watch runs to 57.
    const int until = std::max(first, closedPlan.front().seconds) + 2;
    // Negative means not seen yet. If the text never comes, the value stays at -1 and fails the
    // lower bound below.
    double shownAt = -1.0;
    game.Watch([&] {
        // Written once only, so it keeps the first sighting while the watch goes on for the other
        // match.
        if (shownAt < 0.0 && ShownStartingWith(game, 0, opening)) shownAt = game.SinceGo(running);
        return game.SinceGo(running) >= until;
    }, until * 50 + 100);
    // Rounded in the log by up to half a second; run at the next half-second tick, seen a frame later.
    EXPECT_GE(shownAt, first - 0.5);
    // A logged 40 accepts a sighting from 39.5 to 41.6.
    EXPECT_LE(shownAt, first + 1.6);
    // Every opening is tried, not just the closed plan's first, so an event of any kind reaching
    // that player fails the test.
    for (const auto& [type, text] : Openings()) EXPECT_FALSE(ShownStartingWith(game, 1, text)) << type;
}

// Gives each test a fresh live match with one connected human, standing 8 below the centre.
class MonsterEvents : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here leaves the match pointer null, but the test body is then not run.
        ASSERT_TRUE(game.isConnected);
        match = &game.StartLive({0});
        game.Record(0).GetObject().SetPosition(match->centerPosition + engine::Vec3{0.0f, -8.0f, 0.0f});
    }
    std::vector<game::Monster*> Monsters() const { return EventGame::Monsters(*match); }
    // Steps the game by 0.2 s so that the text can arrive, then returns the latest one, or an
    // empty string if there is none. Monsters may move meanwhile, so read a spawn place before
    // calling this. An event that says nothing leaves the previous text as the result.
    std::string Said() {
        game.WatchSeconds(0.2);
        return game.Shown(0).empty() ? "" : game.Shown(0).back();
    }
    // Copies the places in the order of Monsters(), so index i means the same monster in both
    // until the list changes.
    std::vector<engine::Vec2> Positions() const {
        std::vector<engine::Vec2> at;
        for (game::Monster* monster : Monsters()) at.push_back(monster->GetObject().Position().XY());
        return at;
    }
    float FromCentre(engine::Vec2 at) const { return engine::Vec2::Distance(at, match->centerPosition.XY()); }

    EventGame game{1};
    Match* match = nullptr;
};

// An elite hunt makes its monster elite whatever the number of elites alive, in the outer ring,
// and names the place.
TEST_F(MonsterEvents, AnEliteHuntAlwaysMakesAnEliteInTheOuterRing) {
    for (int hunt = 0; hunt < 3; ++hunt) {
        game.Matches().SpawnEliteHunt(*match);
        // Earlier elites are left alive, so the second and third hunts start with one and two
        // already there.
        game::Monster* elite = Monsters().back();
        EXPECT_TRUE(elite->isElite.Get());
        const engine::Vec2 at = elite->GetObject().Position().XY();
        // x is the inner radius and y the outer one, both measured from the match's centre.
        const engine::Vec2 ring = MatchManager::OuterRing(*match);
        EXPECT_GE(FromCentre(at), ring.x - 1e-3f);
        EXPECT_LE(FromCentre(at), ring.y + 1e-3f);
        EXPECT_EQ(Said(), "An elite monster prowls the " + MatchManager::Direction(*match, at) + "!");
    }
    EXPECT_EQ(MatchManager::CountElites(*match), 3);
    EXPECT_NEAR(MatchManager::OuterRing(*match).x, 13.5f, 1e-5f);
    EXPECT_EQ(MatchManager::OuterRing(*match).y, 22.5f);
}

// A camp guards a bonus chest with three or four monsters spread evenly around it, 1.6 to 2.2
// away; a bat or cyclops drawn is replaced by a skeleton.
TEST_F(MonsterEvents, AMonsterCampGuardsABonusChestWithThreeOrFourWalkersOrSlimes) {
    std::set<std::size_t> sizes;
    for (int camp = 0; camp < 12; ++camp) {
        // Removes the last camp's guards so that indexes start at 0 again. The chests stay and
        // pile up, which is why the loot count is taken afresh for each camp.
        game.Matches().DestroyObjects(match->monsters);
        const std::size_t chests = match->loot.size();
        game.Matches().SpawnMonsterCamp(*match);
        ASSERT_EQ(match->loot.size(), chests + 1);
        const engine::Object& chestObject = *match->loot.back().Get();
        EXPECT_TRUE(chestObject.Get<game::NetworkChest>()->IsBonus());
        EXPECT_FALSE(chestObject.Get<game::NetworkChest>()->IsBeacon());
        const engine::Vec2 chest = chestObject.Position().XY();
        const std::vector<engine::Vec2> guards = Positions();
        sizes.insert(guards.size());
        ASSERT_GE(guards.size(), 3u);
        ASSERT_LE(guards.size(), 4u);
        // Three guards stand 120 degrees apart and four stand 90 degrees apart, the first one near
        // the positive x axis.
        const float step = 2.0f * std::numbers::pi_v<float> / static_cast<float>(guards.size());
        for (std::size_t i = 0; i < guards.size(); ++i) {
            const engine::Vec2 offset = guards[i] - chest;
            EXPECT_GE(offset.Length(), 1.6f - 1e-3f);
            EXPECT_LE(offset.Length(), 2.2f + 1e-3f);
            const float expected = static_cast<float>(i) * step;
            const float angle = std::atan2(offset.y, offset.x);
            // The remainder folds the difference into half a turn either way. The last of four
            // guards is expected at 4.71 while atan2 gives about -1.57; the raw difference of
            // -6.28 folds to 0. Each guard may be off by 0.3 radians.
            EXPECT_LE(std::abs(std::remainder(angle - expected, 2.0f * std::numbers::pi_v<float>)), 0.3f + 1e-3f);
            EXPECT_EQ(Monsters()[i]->GetObject().Get<game::BatAI>(), nullptr);
            EXPECT_EQ(Monsters()[i]->GetObject().Get<game::CyclopsAI>(), nullptr);
        }
        EXPECT_EQ(Said(), "Monsters guard a treasure in the " + MatchManager::Direction(*match, chest) + "!");
    }
    // With each size held to three or four, two distinct sizes mean that both came up within the
    // twelve camps.
    EXPECT_EQ(sizes.size(), 2u);
}

// Runs four events in one match. The monsters are destroyed between them, so each part can count
// and index from zero.
TEST_F(MonsterEvents, TheCentreCyclopsRisesBelowTheCentreAndTheRainsDropFromTheSky) {
    game.Matches().SpawnCenterCyclops(*match);
    ASSERT_EQ(Monsters().size(), 1u);
    const engine::Vec2 centre = match->centerPosition.XY();
    EXPECT_EQ(Positions()[0], centre - (engine::Vec2{0.0f, 3.2f}));
    EXPECT_FALSE(Monsters()[0]->isElite.Get());
    ASSERT_NE(Monsters()[0]->GetObject().Get<game::CyclopsAI>(), nullptr);
    EXPECT_FALSE(Monsters()[0]->GetObject().Get<game::CyclopsAI>()->isGuardian.Get());
    EXPECT_FALSE(Monsters()[0]->riseFromSky.Get());
    EXPECT_EQ(Said(), "A cyclops awakens in the center!");

    game.Matches().DestroyObjects(match->monsters);
    game.Matches().SpawnSlimeRain(*match);
    const std::vector<game::Monster*> slimes = Monsters();
    ASSERT_EQ(slimes.size(), 8u);
    // The list holds one large slime followed by its three small ones, twice: large at 0 and 4,
    // small at 1 to 3 and 5 to 7.
    for (std::size_t group = 0; group < 2; ++group) {
        const game::Monster& large = *slimes[group * 4];
        EXPECT_TRUE(large.riseFromSky.Get());
        EXPECT_FALSE(large.GetObject().Get<game::SlimeAI>()->small.Get());
        for (std::size_t small = 1; small <= 3; ++small) {
            const game::Monster& slime = *slimes[group * 4 + small];
            EXPECT_TRUE(slime.riseFromSky.Get());
            EXPECT_TRUE(slime.GetObject().Get<game::SlimeAI>()->small.Get());
            // The small ones start their fall one after another: the second begins 0.5 s after its
            // large slime.
            EXPECT_NEAR(slime.riseStart.Get() - large.riseStart.Get(), 0.25 * static_cast<double>(small), 1e-4);
            EXPECT_LE(engine::Vec2::Distance(slime.GetObject().Position().XY(), large.GetObject().Position().XY()),
                      1.6f + 1e-3f);
        }
    }
    EXPECT_EQ(Said(), "It's raining slimes in the " + MatchManager::Direction(*match, Positions()[0]) + "!");

    game.Matches().DestroyObjects(match->monsters);
    game.Matches().SpawnBatSwarm(*match);
    ASSERT_EQ(Monsters().size(), 5u);
    for (game::Monster* bat : Monsters()) {
        EXPECT_NE(bat->GetObject().Get<game::BatAI>(), nullptr);
        EXPECT_FALSE(bat->IsRising());
    }
    EXPECT_EQ(Said(), "A swarm of bats is coming!");

    game.Matches().DestroyObjects(match->monsters);
    game.Matches().SpawnTreasureSlime(*match);
    ASSERT_EQ(Monsters().size(), 1u);
    EXPECT_TRUE(Monsters()[0]->GetObject().Get<game::SlimeAI>()->treasure.Get());
    EXPECT_EQ(Said(), "A treasure slime appeared in the " + MatchManager::Direction(*match, Positions()[0]) + "! Catch it!");
}

// Without their templates the monster events place and say nothing; the camp still places its
// chest and announces.
TEST_F(MonsterEvents, AnEventWithoutItsTemplateIsSilent) {
    game::GameManager& games = game.Games();
    games.skeletonPrefab.clear();
    games.ninjaPrefab.clear();
    games.slimePrefab.clear();
    games.batPrefab.clear();
    games.cyclopsPrefab.clear();
    // These five consist of monsters alone, so nothing is left of them without a template. The
    // camp is run separately because its chest does not depend on one.
    for (const Type type : {Type::BatSwarm, Type::SlimeRain, Type::EliteHunt, Type::TreasureSlime, Type::CenterCyclops})
        game.Matches().RunEvent(*match, type);
    game.WatchSeconds(0.2);
    EXPECT_TRUE(game.Shown(0).empty());
    EXPECT_TRUE(match->monsters.empty());
    // Counted after the silent events, so the difference below is the camp's chest alone.
    const std::size_t loot = match->loot.size();
    game.Matches().RunEvent(*match, Type::MonsterCamp);
    EXPECT_TRUE(match->monsters.empty());
    EXPECT_EQ(match->loot.size(), loot + 1);
    EXPECT_EQ(Said().rfind("Monsters guard a treasure in the ", 0), 0u);
}

TEST_F(MonsterEvents, WorldEventsSetTheirWindowsAndTellThePlayers) {
    const std::size_t loot = match->loot.size();
    game.Matches().SpawnAirdrop(*match);
    ASSERT_EQ(match->loot.size(), loot + 1);
    const engine::Vec2 chest = match->loot.back().Get()->Position().XY();
    EXPECT_EQ(Said(), "A golden chest fell from the sky in the " + MatchManager::Direction(*match, chest) + "!");

    // Read after the wait inside Said() and with no step before the call, so the end of the bloom
    // can be compared exactly.
    const double now = game.fixture.ServerTime();
    game.Matches().StartFireflyBloom(*match);
    EXPECT_DOUBLE_EQ(match->fireflyBloomUntil, now + 30.0);
    EXPECT_EQ(Said(), "The fireflies bloom! Double XP for 30s");
    game.Matches().StartFog(*match);
    EXPECT_EQ(Said(), "A thick fog rolls in...");
    // A value that should match no event: the latest text is still the fog's.
    game.Matches().RunEvent(*match, static_cast<Type>(12));
    EXPECT_EQ(Said(), "A thick fog rolls in...");
}

// Two monsters per open player at once and one more 9 s later, 3 to 4.5 from him; a sheltered
// player and a dead one get none; the moon lasts 25 s.
TEST(BloodMoon, WavesRiseAroundEveryOpenLivingPlayer) {
    EventGame game(1);
    ASSERT_TRUE(game.isConnected);
    Match& match = game.StartLive({0}, 3);
    ASSERT_EQ(match.players.size(), 4u);
    const engine::Vec2 centre = match.centerPosition.XY();
    // Neighbouring spots are 16 apart, more than twice the 4.5 reach of a wave, so no monster can
    // be counted for two players.
    const engine::Vec2 spots[] = {{-8.0f, -8.0f}, {8.0f, -8.0f}, {-8.0f, 8.0f}, {8.0f, 8.0f}};
    for (std::size_t i = 0; i < 4; ++i) {
        const engine::Vec2 at = centre + spots[i];
        match.players[i].Get()->GetObject().SetPosition({at.x, at.y, 0.0f});
    }
    // The last bot sits by a shelter's fire.
    const engine::Vec2 fire = centre + spots[3];
    engine::Object& shelter = game.ServerWorld().CreateObject("Shelter");
    // The shelter is placed by its origin, so the offset is subtracted to put its fire exactly on
    // the player's spot.
    const engine::Vec2 at = fire - game::ArenaCamp::FireOffset;
    shelter.SetPosition({at.x, at.y, 0.0f});
    shelter.Add<game::ArenaCamp>().matchId = match.matchId;
    ASSERT_TRUE(game::ArenaCamp::IsSheltered(game.ServerWorld(), fire, match.matchId));

    // Measures from the fixed spots rather than from the players, who may have moved.
    const auto countNear = [&](std::size_t player) {
        const engine::Vec2 from = centre + spots[player];
        return std::count_if(match.monsters.begin(), match.monsters.end(), [&](const auto& entry) {
            const float distance = engine::Vec2::Distance(entry.Get()->Position().XY(), from);
            return distance >= 3.0f - 1e-3f && distance <= 4.5f + 1e-3f;
        });
    };
    const double start = game.fixture.ServerTime();
    game.Matches().StartBloodMoon(match);
    EXPECT_DOUBLE_EQ(match.bloodMoonUntil, start + 25.0);
    EXPECT_TRUE(match.BloodMoon(start + 24.9));
    // The end is exclusive: at exactly 25.0 s the moon is over.
    EXPECT_FALSE(match.BloodMoon(start + 25.0));
    EXPECT_LE(match.monsters.size(), 6u);
    EXPECT_EQ(countNear(3), 0);
    std::size_t firstWave = 0;
    for (std::size_t player = 0; player < 3; ++player) firstWave += static_cast<std::size_t>(countNear(player));
    // Each monster lies in the ring of one of the three open players, so none was placed
    // elsewhere. The bounds around this allow five or six of the possible 3 x 2.
    EXPECT_EQ(firstWave, match.monsters.size());
    EXPECT_GE(firstWave, 5u);
    for (game::Monster* monster : EventGame::Monsters(match)) {
        EXPECT_FALSE(monster->riseFromSky.Get());
        EXPECT_TRUE(monster->IsRising());
        if (const auto* slime = monster->GetObject().Get<game::SlimeAI>()) {
            EXPECT_TRUE(slime->small.Get());
        }
    }

    // Killed between the waves, which leaves two open living players and so two more monsters
    // instead of three.
    ASSERT_TRUE(EventGame::Kill(*match.players[2].Get()->Health()));
    // Stops 0.1 s before the second wave is due; the next wait carries the time to 9.1 s, just
    // past it.
    game.WatchSeconds(8.9);
    EXPECT_EQ(match.monsters.size(), firstWave);
    game.WatchSeconds(0.2);
    EXPECT_EQ(match.monsters.size(), firstWave + 2);
    EXPECT_TRUE(ShownStartingWith(game, 0, "A blood moon rises! Monsters rage and drop double loot!"));
}

TEST(BloodMoon, AResetMatchGetsNoSecondWaveAndTheTriggerCountsLiveMatches) {
    EventGame game(2);
    ASSERT_TRUE(game.isConnected);
    Match& match = game.StartLive({0});
    // This match has been started but not brought live, so the trigger below counts only the first
    // one.
    game.StartWith({1}, game::GameMode::Deathmatch);
    EXPECT_EQ(game.Matches().StartBloodMoonForTest(), 1);
    EXPECT_EQ(game.Matches().StartBloodMoonForTest(), 0);
    game.Matches().ResetMatch(match);
    // Waits past the 9 s mark, when the second wave would have come. The empty list also shows
    // that the first wave went with the reset.
    game.WatchSeconds(9.5);
    EXPECT_TRUE(match.monsters.empty());
}

}  // namespace
