/*
 * Checks the life of a match on the server: reserving an arena, filling its slots, freezing the
 * players until the go, and giving the arena back. CreateMatch only reserves a record; StartMatch
 * then needs the arena's object and places the players, and ReleaseMatch makes the record free for
 * the next CreateMatch. The slot ring, the monster ladder and the Match counters are tested
 * directly, without starting a match.
 */
#include "engine/log/Log.hpp"

#include "game/combat/TeamIdentity.hpp"
#include "game/player/PlayerMove.hpp"

#include "tests/game/match/MatchGame.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace {

using game::GameMode;
using matchtest::MatchGame;

TEST(GameManager, ArenasAreReservedLowestFirstAndReusedAfterTheirReset) {
    engine::log::CaptureSink log;
    MatchGame game(0, 3);
    game::GameManager& games = game.Games();
    EXPECT_EQ(games.GetMatch(-1), nullptr);
    EXPECT_EQ(games.GetMatch(0), nullptr);

    game::Match* first = games.CreateMatch({}, GameMode::Deathmatch);
    game::Match* second = games.CreateMatch({}, GameMode::TeamDeathmatch);
    game::Match* third = games.CreateMatch({}, GameMode::Deathmatch);
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(first->matchId, 0);
    EXPECT_EQ(second->matchId, 1);
    EXPECT_EQ(third->matchId, 2);
    EXPECT_EQ(second->mode, GameMode::TeamDeathmatch);
    EXPECT_TRUE(third->reserved);
    EXPECT_FALSE(games.HasFreeArena());
    EXPECT_EQ(games.CreateMatch({}, GameMode::Deathmatch), nullptr);
    EXPECT_TRUE(log.Contains(engine::log::Level::Warning, "[Match] Alle 3 Arenen belegt – kein neues Match."));

    // Releasing one of three full arenas must free exactly that record: the next match gets id 0
    // again, while nextMatchId stays at 3 and the list does not grow.
    game.Matches().ReleaseMatch(first);
    EXPECT_TRUE(games.HasFreeArena());
    game::Match* again = games.CreateMatch({}, GameMode::TeamDeathmatch);
    ASSERT_EQ(again, first) << "the freed record is reused, no new id";
    EXPECT_EQ(again->mode, GameMode::TeamDeathmatch);
    EXPECT_EQ(games.nextMatchId, 3);
    EXPECT_EQ(games.AllMatches().size(), 3u);
}

TEST(GameManager, SlotPositionsSitOnAWiderRingFromFivePlayers) {
    const engine::Vec3 centre{10.0f, -4.0f, 0.0f};
    struct Case {
        int slot;
        int total;
        float x;
        float y;
    };
    // Slots are spread evenly, anticlockwise from east, at radius 3 in the cases of two and four
    // players and 4.2 in those of five and six. Slot 1 of 4 is at 90 degrees, so (10, -4 + 3);
    // slot 3 of 6 is at 180 degrees, so x is 10 - 4.2 = 5.8.
    for (const Case& c : {Case{0, 4, 13.0f, -4.0f}, Case{1, 4, 10.0f, -1.0f}, Case{1, 2, 7.0f, -4.0f},
                          Case{0, 5, 14.2f, -4.0f}, Case{3, 6, 5.8f, -4.0f}}) {
        SCOPED_TRACE(c.slot);
        const engine::Vec3 at = game::GameManager::GetPlatformSpawnPosition(centre, c.slot, c.total);
        EXPECT_NEAR(at.x, c.x, 1e-4f);
        EXPECT_NEAR(at.y, c.y, 1e-4f);
    }
}

// The ladder by the draw v: cyclops below 0.06, bat below 0.24, slime below 0.45, ninja below 0.7,
// else skeleton; an unset cyclops, bat or slime passes its share down, an unset ninja or skeleton
// gives none.
TEST(GameManager, RandomMonstersFollowTheLadderAndAnUnsetRungGivesNone) {
    // A case covers the draws from low up to but not including high. Without a cyclops, a draw of
    // 0.03 is still below the bat's 0.24 and gives a bat; without a ninja, 0.5 gives an empty name
    // and not a skeleton.
    struct Case {
        const char* name;
        bool hasCyclops;
        bool hasBat;
        bool hasSlime;
        bool hasNinja;
        float low;
        float high;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"cyclops", true, true, true, true, 0.0f, 0.06f, "cyclops"},
        {"bat", true, true, true, true, 0.06f, 0.24f, "bat"},
        {"slime", true, true, true, true, 0.24f, 0.45f, "slime"},
        {"ninja", true, true, true, true, 0.45f, 0.7f, "ninja"},
        {"skeleton", true, true, true, true, 0.7f, 1.01f, "skeleton"},
        {"no cyclops: bat", false, true, true, true, 0.0f, 0.06f, "bat"},
        {"no slime: ninja at 0.3", true, true, false, true, 0.24f, 0.45f, "ninja"},
        {"no bat, no slime", true, false, false, true, 0.06f, 0.45f, "ninja"},
        {"no ninja: none", true, true, true, false, 0.45f, 0.7f, ""},
    };
    MatchGame game(0);
    game::GameManager& games = game.Games();
    games.skeletonPrefab = "skeleton";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        games.cyclopsPrefab = c.hasCyclops ? "cyclops" : "";
        games.batPrefab = c.hasBat ? "bat" : "";
        games.slimePrefab = c.hasSlime ? "slime" : "";
        games.ninjaPrefab = c.hasNinja ? "ninja" : "";
        int checked = 0;
        for (int attempt = 0; attempt < 2000 && checked < 5; ++attempt) {
            // The copy of the generator shows the next draw without using it up, so the expected
            // rung is known before the real call takes the same value.
            engine::Random peek = game.ServerWorld().random;
            const float draw = peek.Value();
            if (draw < c.low || draw >= c.high) {
                // Uses up the unwanted draw; otherwise the next peek would show the same value
                // again and the loop would never get on.
                game.ServerWorld().random.Value();
                continue;
            }
            EXPECT_EQ(games.RandomMonsterPrefab(), c.expected) << draw;
            ++checked;
        }
        // Guards against a case that passes unchecked. Even the narrowest range, 0.06 wide, should
        // come up about 120 times in 2000 draws, so five hits are easily reached.
        EXPECT_EQ(checked, 5);
    }
}

TEST(Match, CountsKeepTheDeadAndSecondsStartAtTheGo) {
    game::Match match;
    // Before the go there is no start to count from, so even a late clock gives 0, as does a clock
    // before goTime. Later the fraction is dropped: 12.99 - 10 = 2.99 gives 2.
    EXPECT_EQ(match.SecondsSinceGo(100.0), 0);
    match.goTime = 10.0;
    EXPECT_EQ(match.SecondsSinceGo(9.0), 0);
    EXPECT_EQ(match.SecondsSinceGo(12.99), 2);
    // Resizing adds three empty handles, which count as players but not as living ones.
    match.players.resize(3);
    EXPECT_EQ(match.PlayerCount(), 3) << "entries count whether they still exist or not";
    EXPECT_EQ(match.GetAlivePlayerCount(), 0);
    EXPECT_FALSE(match.HasAlivePlayers());
    match.bloodMoonUntil = 20.0;
    // The end time itself no longer belongs to the blood moon.
    EXPECT_TRUE(match.BloodMoon(19.9));
    EXPECT_FALSE(match.BloodMoon(20.0));
}

// One human and three bots: everyone stands on the ring of radius 3, on his own slot and team,
// frozen, until the countdown's 4 s are over.
TEST(GameManager, AStartPlacesEveryoneOnTheRingFrozenUntilTheGo) {
    engine::log::CaptureSink log;
    MatchGame game(1);
    ASSERT_TRUE(game.isConnected);
    double countdown = -1.0;
    // Subscribed before the start so that the message cannot be missed; -1 means that none has
    // arrived yet.
    game.Own(0).OnMatchCountdown.Subscribe(&countdown, [&countdown](double goTime) { countdown = goTime; });
    // Read just before the start, because the go time sent to the client is compared with exactly
    // this moment plus the countdown.
    const double startedAt = game.NetworkNow();
    game::Match& match = game.StartWith({0}, GameMode::Deathmatch, 3);

    EXPECT_TRUE(log.Contains("Match 0 startet"));
    ASSERT_EQ(match.PlayerCount(), 4);
    EXPECT_TRUE(match.hasBots);
    EXPECT_EQ(match.botsToAdd, 0);
    EXPECT_TRUE(match.hasStarted);
    const engine::Vec3 centre{MatchGame::ArenaSpacing, 0.0f, 0.0f};
    EXPECT_EQ(match.centerPosition.x, centre.x);
    std::set<int> teams;
    for (const auto& entry : match.players) {
        game::LobbyPlayer& player = *entry.Get();
        const engine::Vec3 at = player.GetObject().Position();
        EXPECT_NEAR(std::hypot(at.x - centre.x, at.y - centre.y), 3.0f, 1e-3f);
        EXPECT_EQ(player.currentMatchId.Get(), 0);
        EXPECT_EQ(player.matchPlayerCount.Get(), 4);
        EXPECT_FALSE(player.GetObject().Get<game::PlayerMove>()->canMove.Get());
        teams.insert(player.GetObject().Get<game::TeamIdentity>()->teamId.Get());
    }
    // Four players and four different ids also prove that no two share a team.
    EXPECT_EQ(teams, (std::set<int>{0, 1, 2, 3})) << "every player his own team, by slot";

    ASSERT_TRUE(game.StepUntil([&] { return countdown >= 0.0; }));
    EXPECT_DOUBLE_EQ(countdown, startedAt + game::MatchManager::StartCountdownSeconds);
    // The client knows the planned go time already, while the server's goTime stays at -1 until
    // the countdown has run out.
    EXPECT_EQ(match.goTime, -1.0);
    // The two waits enclose the 4 s: still frozen after 3.9, free after 4.1, apart from the few
    // frames spent waiting for the message.
    game.StepSeconds(3.9);
    EXPECT_FALSE(game.Record(0).GetObject().Get<game::PlayerMove>()->canMove.Get());
    game.StepSeconds(0.2);
    EXPECT_GE(match.goTime, 0.0);
    for (const auto& entry : match.players) EXPECT_TRUE(entry->GetObject().Get<game::PlayerMove>()->canMove.Get());
}

// Left reserved, an arena without its object would be lost until the server restarts.
TEST(GameManager, AMissingArenaReleasesTheMatch) {
    engine::log::CaptureSink log;
    MatchGame game(1, 1);
    ASSERT_TRUE(game.isConnected);
    game.Games().matchAreas.clear();
    // One empty handle keeps the arena count at 1, so CreateMatch still finds a free arena and the
    // gap shows only when StartMatch looks for the object.
    game.Games().matchAreas.emplace_back();
    game::Match* match = game.Games().CreateMatch({&game.Record(0)}, GameMode::Deathmatch);
    ASSERT_NE(match, nullptr);
    game.Games().StartMatch(*match);
    EXPECT_TRUE(log.Contains(engine::log::Level::Error, "[Match] Keine Arena für Match 0 (Arenen: 1)."));
    // The record can still be read after its release, since it is kept for reuse; the player must
    // be back at match id -1, or he would stay tied to a match that never began.
    EXPECT_FALSE(match->reserved);
    EXPECT_FALSE(match->hasStarted);
    EXPECT_TRUE(match->players.empty());
    EXPECT_EQ(game.Record(0).currentMatchId.Get(), -1);
}

}  // namespace
