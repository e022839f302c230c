/*
 * Plays short matches on a server and checks what a death and the end of a match leave on the
 * players: the feed text, placement, kills, level, gold and wins. A match runs through the same
 * calls: players join the lobby, CreateMatch takes their handles, StartMatch begins the countdown,
 * five seconds of steps carry it past the go, and Kill brings the deaths. Results are read from
 * the server's records right after the kill; the toast alone is waited for, since it shows up on
 * the client. Every game is built afresh, so no gold, level or kill count passes from one match to
 * the next.
 */
#include "game/combat/TeamIdentity.hpp"
#include "game/match/RewardManager.hpp"
#include "game/model/ItemTypes.hpp"
#include "game/monsters/Monster.hpp"
#include "game/player/PlayerStats.hpp"

#include "tests/game/match/MatchGame.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace {

using game::GameMode;
using game::LobbyPlayer;
using matchtest::MatchGame;

net::NetworkIdentity* IdentityOf(LobbyPlayer& player) { return player.GetObject().Get<net::NetworkIdentity>(); }
int LevelOf(LobbyPlayer& player) { return player.Stats()->level.Get(); }

/// A monster of the server alone: what a hit needs to name it as the attacker.
net::NetworkIdentity& MakeMonster(engine::World& server) {
    engine::Object& monster = server.CreateObject("Monster");
    auto& identity = monster.Add<net::NetworkIdentity>();
    monster.Add<game::Health>();
    monster.Add<game::TeamIdentity>();
    // No player name belongs to this object, so the rows that use it expect the words "a monster"
    // and not the object's own name.
    monster.Add<game::Monster>();
    return identity;
}

/// Hurts the victim down to 1, then lets a burn of the attacker finish him after the attacker is
/// gone.
void KillByBurnAfterTheAttackerLeft(MatchGame& game, LobbyPlayer& victim, net::NetworkIdentity& attacker) {
    game::Health& health = *victim.Health();
    // Starting at 2, one hit that takes the full 1 ends the loop; a hit that takes less sends it
    // round again. The victim has to stay alive here, because the burn is meant to be what kills
    // him.
    health.currentHealth = 2.0f;
    while (health.currentHealth.Get() > 1.0f) health.TakeDamage(1, &attacker, false, true);
    // The burn is applied while the attacker still exists, as it takes his identity. Whatever
    // names him in the feed later has to outlast his object.
    health.ApplyEffect(game::WeaponEffect::Burn, 1.0f, &attacker, 1);
    // The caller's reference to the attacker must not be used from here on.
    game.ServerWorld().Destroy(attacker.GetObject());
    // Gives up after 200 frames without failing by itself; the caller's check that the victim is
    // dead catches a burn that did not kill.
    game.StepUntil([&] { return !health.IsAlive(); }, 200);
}

// The human watches the feed; "victim" dies by the row's cause while "other" lives on, so the
// match goes on.
TEST(MatchManager, KillFeedRowsWordTheDeathByItsFirstMatchingCause) {
    // The two texts of a row share one wording: the feed is the victim's name, "was", the cause
    // and an exclamation mark, while killedBy is the cause alone with a capital. "Burned by lava"
    // thus goes with "Vic was burned by lava!".
    struct Case {
        const char* name;
        std::function<void(MatchGame&, LobbyPlayer& victim, LobbyPlayer& other)> kill;
        std::string feed;
        std::string killedBy;
    };
    const std::vector<Case> cases{
        {"another player",
         [](MatchGame&, LobbyPlayer& victim, LobbyPlayer& other) { MatchGame::Kill(victim, IdentityOf(other)); },
         "Vic was defeated by Oli!", "Defeated by Oli"},
        {"a monster",
         [](MatchGame& game, LobbyPlayer& victim, LobbyPlayer&) {
             MatchGame::Kill(victim, &MakeMonster(game.ServerWorld()));
         },
         "Vic was defeated by a monster!", "Defeated by a monster"},
        {"a monster that has gone",
         [](MatchGame& game, LobbyPlayer& victim, LobbyPlayer&) {
             KillByBurnAfterTheAttackerLeft(game, victim, MakeMonster(game.ServerWorld()));
         },
         "Vic was defeated by a monster!", "Defeated by a monster"},
        {"a named attacker who has left",
         [](MatchGame& game, LobbyPlayer& victim, LobbyPlayer&) {
             // Ghost joins the lobby but not the match, so his leaving changes neither the number
             // of players alive nor the victim's placement of 3.
             KillByBurnAfterTheAttackerLeft(game, victim, *IdentityOf(game.AddLobbyPlayer("Ghost")));
         },
         "Vic was defeated by Ghost!", "Defeated by Ghost"},
        {"the environment",
         [](MatchGame&, LobbyPlayer& victim, LobbyPlayer&) {
             // The cause is handed in as lower-case text and comes back in both wordings; no
             // attacker is involved.
             victim.Health()->TakeEnvironmentDamage(100000, 100000, {}, "burned by lava", 0.0f);
         },
         "Vic was burned by lava!", "Burned by lava"},
        {"no attacker and no cause", [](MatchGame&, LobbyPlayer& victim, LobbyPlayer&) { MatchGame::Kill(victim); },
         "Vic was caught by the zone!", "Caught by the zone"},
        {"his own hit",
         [](MatchGame&, LobbyPlayer& victim, LobbyPlayer&) { MatchGame::Kill(victim, IdentityOf(victim)); },
         "Vic was eliminated!", "Eliminated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatchGame game(1);
        ASSERT_TRUE(game.isConnected);
        LobbyPlayer& victim = game.AddLobbyPlayer("Vic");
        LobbyPlayer& other = game.AddLobbyPlayer("Oli");
        std::vector<engine::Handle<LobbyPlayer>> players{&game.Record(0), &victim, &other};
        game::Match* match = game.Games().CreateMatch(players, GameMode::Deathmatch);
        game.Games().StartMatch(*match);
        game.StepSeconds(5.0);
        // The human holds the bounty and leads, so no death hands it on with a toast over the feed.
        game.Record(0).matchKills = 5;
        game.Record(0).hasBounty = true;
        // Taken just before the kill, so that the later comparison sees only what this death gave.
        const int otherLevel = LevelOf(other);

        c.kill(game, victim, other);
        ASSERT_FALSE(victim.Health()->IsAlive());
        EXPECT_EQ(victim.matchKilledBy, c.killedBy);
        // Three were alive and two remain, so the first to die is placed third.
        EXPECT_EQ(victim.matchPlacement.Get(), 3);
        EXPECT_TRUE(game.StepUntil([&] { return game.Toast(0).Text() == c.feed; })) << game.Toast(0).Text();
        // Only the first row's feed ends in "Oli!", so only there does the other player gain a
        // kill and a level; in the remaining rows both must stay as they were.
        const bool byOther = c.feed.ends_with("Oli!");
        EXPECT_EQ(other.matchKills.Get(), byOther ? 1 : 0);
        EXPECT_EQ(LevelOf(other), otherLevel + (byOther ? 1 : 0));
        EXPECT_EQ(victim.matchKills.Get(), 0) << "no kill for dying by one's own hand";
        EXPECT_TRUE(match->hasStarted);
    }
}

TEST(MatchManager, AKillerWhoIsAlreadyDeadGainsTheKillButNoLevel) {
    MatchGame game(1);
    ASSERT_TRUE(game.isConnected);
    LobbyPlayer& killer = game.AddLobbyPlayer("Kim");
    LobbyPlayer& victim = game.AddLobbyPlayer("Vic");
    LobbyPlayer& third = game.AddLobbyPlayer("Tom");
    // Four players are needed: after the killer and the victim are dead, two still live and the
    // match does not end in between.
    game::Match* match = game.Games().CreateMatch({&game.Record(0), &killer, &victim, &third}, GameMode::Deathmatch);
    game.Games().StartMatch(*match);
    game.StepSeconds(5.0);
    ASSERT_TRUE(MatchGame::Kill(killer));
    // Read after the killer's own death, so only the kill that follows could change it.
    const int level = LevelOf(killer);
    ASSERT_TRUE(MatchGame::Kill(victim, IdentityOf(killer)));
    EXPECT_EQ(killer.matchKills.Get(), 1);
    EXPECT_EQ(LevelOf(killer), level);
    EXPECT_EQ(victim.matchKilledBy, "Defeated by Kim");
}

// Survival counts whole seconds from the go, at least 1, and 1 for a death in the countdown.
TEST(MatchManager, SurvivalCountsWholeSecondsFromTheGoAndOneBeforeIt) {
    MatchGame game(1);
    ASSERT_TRUE(game.isConnected);
    LobbyPlayer& early = game.AddLobbyPlayer("early");
    LobbyPlayer& late = game.AddLobbyPlayer("late");
    LobbyPlayer& last = game.AddLobbyPlayer("last");
    game::Match* match = game.Games().CreateMatch({&game.Record(0), &early, &late, &last}, GameMode::Deathmatch);
    game.Games().StartMatch(*match);
    game.StepSeconds(2.0);
    ASSERT_TRUE(MatchGame::Kill(early));
    EXPECT_EQ(early.matchSurvivedSeconds, 1);
    // The first death came at 2.0 s, within the countdown. The 2.1 s carry the match to about the
    // go and the 7.5 s put the second death half a second away from either whole second, so small
    // shifts in frame timing still give 7.
    game.StepSeconds(2.1 + 7.5);
    ASSERT_TRUE(MatchGame::Kill(late));
    EXPECT_EQ(late.matchSurvivedSeconds, 7);
    EXPECT_EQ(match->SecondsSinceGo(game.fixture.ServerTime()), 7);
}

TEST(RewardManager, PerformanceGoldCountsKillsEveryFifthMonsterAndThePlayersOutlived) {
    // The rows fit a sum of 1 for taking part, 2 per kill, 2 for the boss kill, 1 per five full
    // monster kills and 1 per player outlived. Three kills and 12 monsters give 6 + 2 + 1 = 9,
    // with placement 0 counting like 1. Third of 8 gives 5 + 1 = 6, and placement 6 of 4 adds
    // nothing rather than taking gold away.
    struct Case {
        int kills;
        int bossKills;
        int monsterKills;
        int placement;
        int total;
        int gold;
    };
    MatchGame game(0);
    LobbyPlayer& player = game.AddLobbyPlayer("p");
    for (const Case& c : {Case{3, 0, 12, 0, 4, 9}, Case{3, 0, 12, 1, 4, 9}, Case{0, 0, 4, 2, 4, 3},
                          Case{0, 1, 5, 4, 4, 4}, Case{1, 0, 0, 6, 4, 3}, Case{0, 0, 0, 3, 8, 6}}) {
        SCOPED_TRACE(testing::Message() << c.kills << " " << c.placement << "/" << c.total);
        // One player serves all rows, so the four counters are set anew each time and nothing
        // carries over.
        player.matchKills = c.kills;
        player.matchBossKills = c.bossKills;
        player.matchMonsterKills = c.monsterKills;
        player.matchPlacement = c.placement;
        EXPECT_EQ(game::RewardManager::GetPerformanceGold(&player, c.total), c.gold);
    }
    EXPECT_EQ(game::RewardManager::GetPerformanceGold(nullptr, 4), 0);
    EXPECT_EQ(game::RewardManager::GetMatchGoldReward(nullptr), 0);
}

// Four players, no bots: the losers are paid at death by placement (base + 0, + 1, + 2) and once
// only; the winner with 3 kills and 12 monster kills earns 4 + 9.
TEST(MatchManager, AFourPlayerDeathmatchPaysEveryoneOnceByPlacement) {
    MatchGame game(0);
    std::vector<LobbyPlayer*> players;
    std::vector<engine::Handle<LobbyPlayer>> handles;
    for (const char* name : {"win", "second", "third", "fourth"}) {
        players.push_back(&game.AddLobbyPlayer(name));
        handles.emplace_back(players.back());
    }
    game::Match* match = game.Games().CreateMatch(handles, GameMode::Deathmatch);
    game.Games().StartMatch(*match);
    game.StepSeconds(5.0);
    LobbyPlayer& winner = *players[0];
    winner.matchMonsterKills = 12;
    const int winnerGold = winner.GetObject().Get<game::PlayerAccount>()->gold.Get();
    // Killing from the back of the list fixes the placements at 4, 3 and 2. The last of these
    // deaths leaves one player alive and ends the match within the call, so no step is needed
    // before the checks.
    for (int victim : {3, 2, 1}) ASSERT_TRUE(MatchGame::Kill(*players[victim], IdentityOf(winner)));

    EXPECT_FALSE(match->reserved);
    EXPECT_EQ(players[3]->matchPlacement.Get(), 4);
    EXPECT_EQ(players[3]->matchGoldEarned, 1);
    EXPECT_EQ(players[2]->matchGoldEarned, 2);
    EXPECT_EQ(players[1]->matchGoldEarned, 3);
    for (int loser : {1, 2, 3}) {
        EXPECT_EQ(players[loser]->GetObject().Get<game::PlayerAccount>()->gold.Get(), players[loser]->matchGoldEarned)
            << "paid once although both the defeat and the end result report it";
    }
    EXPECT_EQ(winner.matchPlacement.Get(), 1);
    // The sum is 4 for the four entries, 6 for three kills, 2 for 12 monsters and 1 for taking
    // part.
    EXPECT_EQ(winner.matchGoldEarned, 13);
    EXPECT_EQ(winner.Stats()->wonMatches.Get(), 1) << "no bots: the win counts";
    EXPECT_EQ(winner.GetObject().Get<game::PlayerAccount>()->gold.Get(), winnerGold)
        << "without bots the gold goes with the win to the backend, no separate change";
}

// With a bot in the match the human winner is paid by a gold change and no win is recorded.
TEST(MatchManager, AWinOverBotsPaysGoldButRecordsNoWin) {
    MatchGame game(0);
    LobbyPlayer& human = game.AddLobbyPlayer("human");
    game::Match* match = game.Games().CreateMatch({&human}, GameMode::Deathmatch);
    // Must be set before StartMatch; the bot then stands behind the human in the match's list, at
    // index 1.
    match->botsToAdd = 1;
    game.Games().StartMatch(*match);
    game.StepSeconds(5.0);
    LobbyPlayer& bot = *match->players[1].Get();
    const auto* botAccount = bot.GetObject().Get<game::PlayerAccount>();
    ASSERT_TRUE(MatchGame::Kill(bot, IdentityOf(human)));
    EXPECT_FALSE(match->reserved);
    EXPECT_EQ(human.Stats()->wonMatches.Get(), 0);
    EXPECT_EQ(human.matchGoldEarned, 2 + 3) << "two entries, then a kill and taking part";
    EXPECT_EQ(human.GetObject().Get<game::PlayerAccount>()->gold.Get(), 5);
    // Second of two, the bot outlived nobody and killed nobody, which leaves the 1 for taking
    // part.
    EXPECT_EQ(botAccount->gold.Get(), 1) << "a bot is paid on the server";
}

// Team Deathmatch: the match ends when the last human falls even if his bot could still win; and
// when two team mates are left, both win while their dead team mate loses.
TEST(MatchManager, TeamDeathmatchEndsWithTheLastHumanAndCrownsTheLivingTeamMates) {
    {
        MatchGame game(0);
        LobbyPlayer& human = game.AddLobbyPlayer("human");
        game::Match* match = game.Games().CreateMatch({&human}, GameMode::TeamDeathmatch);
        match->botsToAdd = 3;
        game.Games().StartMatch(*match);
        game.StepSeconds(5.0);
        ASSERT_TRUE(MatchGame::Kill(human));
        EXPECT_FALSE(match->reserved) << "no human alive: reset without a winner";
        // Three bots were still alive when he fell, so he is fourth of four.
        EXPECT_EQ(human.matchPlacement.Get(), 4);
    }
    MatchGame game(0);
    std::vector<LobbyPlayer*> players;
    std::vector<engine::Handle<LobbyPlayer>> handles;
    for (const char* name : {"a", "b", "c", "d", "e"}) {
        players.push_back(&game.AddLobbyPlayer(name));
        handles.emplace_back(players.back());
    }
    game::Match* match = game.Games().CreateMatch(handles, GameMode::TeamDeathmatch);
    game.Games().StartMatch(*match);
    game.StepSeconds(5.0);
    const auto team = [](LobbyPlayer* p) { return p->GetObject().Get<game::TeamIdentity>()->teamId.Get(); };
    std::vector<LobbyPlayer*> zero;
    std::vector<LobbyPlayer*> one;
    // The sides are read from the players after the start instead of being assumed from the order
    // of joining.
    for (LobbyPlayer* p : players) (team(p) == 0 ? zero : one).push_back(p);
    // Five players split three to two; the indexes up to 2 below rely on this.
    ASSERT_EQ(zero.size(), 3u);
    // The team mate dies first, while both teams still have living members, so the match goes on.
    // It ends only when the second player of the other team falls, with two of this team alive.
    ASSERT_TRUE(MatchGame::Kill(*zero[2]));
    for (LobbyPlayer* p : one) ASSERT_TRUE(MatchGame::Kill(*p));
    EXPECT_FALSE(match->reserved);
    EXPECT_EQ(zero[0]->matchPlacement.Get(), 1);
    EXPECT_EQ(zero[1]->matchPlacement.Get(), 1);
    EXPECT_NE(zero[2]->matchPlacement.Get(), 1) << "a dead team mate does not win";
    EXPECT_EQ(zero[0]->Stats()->wonMatches.Get(), 1);
    EXPECT_EQ(zero[2]->Stats()->wonMatches.Get(), 0);
}

}  // namespace
