#include "engine/log/Log.hpp"

#include "game/player/PlayerMove.hpp"

#include "tests/game/match/MatchGame.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace {

using game::GameMode;
using matchtest::MatchGame;

/// What one client was sent at the end of its match.
struct EndSeen {
    std::optional<game::MatchResult> ended;
    std::optional<game::MatchResult> defeat;
};

void Watch(game::LobbyPlayer& own, EndSeen& seen) {
    own.OnMatchEnded.Subscribe(&seen, [&seen](const game::MatchResult& result) { seen.ended = result; });
    own.OnShowDefeat.Subscribe(&seen.defeat, [&seen](const game::MatchResult& result) { seen.defeat = result; });
}

// The player left standing wins: his client gets the won result, the backend the win with its
// gold in one call, and every connection the winner's line.
TEST(MatchManager, ADepartureInATwoPlayerDeathmatchLetsTheOtherWin) {
    MatchGame game(2, 3, true);
    ASSERT_TRUE(game.isConnected);
    EndSeen winnerSaw;
    EndSeen leaverSaw;
    Watch(game.Own(0), winnerSaw);
    Watch(game.Own(1), leaverSaw);
    ASSERT_TRUE(game.ChatLines(0).empty());
    game::Match& match = game.StartWith({0, 1}, GameMode::Deathmatch);
    game.StepSeconds(5.0);

    game::LobbyPlayer& leaver = game.Record(1);
    leaver.currentMatchId = -1;
    game.Matches().OnPlayerLeft(&leaver, 0);

    EXPECT_FALSE(match.reserved) << "the end resets the match";
    EXPECT_TRUE(match.players.empty());
    ASSERT_TRUE(game.StepUntil([&] { return winnerSaw.ended.has_value(); }));
    EXPECT_TRUE(winnerSaw.ended->won);
    EXPECT_EQ(winnerSaw.ended->placement, 1);
    EXPECT_EQ(winnerSaw.ended->totalPlayers, 1) << "the leaver no longer counts";
    EXPECT_EQ(winnerSaw.ended->goldReward, 1 + 1) << "match gold of one entry plus the performance gold of 1";
    EXPECT_EQ(winnerSaw.ended->survivedSeconds, 1);
    EXPECT_EQ(winnerSaw.ended->killedBy, std::string());
    game.Step(10);
    EXPECT_FALSE(leaverSaw.ended.has_value()) << "a player who left gets no end result";

    ASSERT_TRUE(game.StepUntil([&] { return game.Stored(0).wonMatches == 1; }, 300));
    EXPECT_EQ(game.Stored(0).gold, 2);
    EXPECT_EQ(game.Stored(1).wonMatches, 0);
    EXPECT_TRUE(game.StepUntil([&] { return game.ChatShows(0, "player0 won a Deathmatch (1 players)!"); }));
}

// With bots in the match nobody is left to win when the only human falls: the match is reset at
// once, the bots leave without a save or logout, and the arena is taken again from id 0.
TEST(MatchManager, TheLastHumanFallingResetsABotMatchAndFreesItsArena) {
    engine::log::CaptureSink log;
    MatchGame game(1);
    ASSERT_TRUE(game.isConnected);
    EndSeen seen;
    Watch(game.Own(0), seen);
    game::Match& match = game.StartWith({0}, GameMode::Deathmatch, 3);
    ASSERT_EQ(match.PlayerCount(), 4);
    game.StepSeconds(5.0);
    const std::size_t connectionsWithBots = game.NetServer().Connections().size();

    ASSERT_TRUE(MatchGame::Kill(game.Record(0)));
    EXPECT_FALSE(match.reserved);
    EXPECT_FALSE(match.hasStarted);
    EXPECT_TRUE(match.players.empty());
    game.Step(2);
    EXPECT_TRUE(game.ServerWorld().Find("Bot Pip") == nullptr || game.ServerWorld().Find("Bot Pip")->IsDestroyed());
    int bots = 0;
    for (auto* record : game.ServerWorld().FindAll<game::LobbyPlayer>()) bots += record->isBot.Get() ? 1 : 0;
    EXPECT_EQ(bots, 0);
    EXPECT_EQ(game.NetServer().Connections().size(), connectionsWithBots - 3);
    EXPECT_FALSE(log.Contains("[Disconnect]")) << "a bot never reaches the save-then-logout";

    ASSERT_TRUE(game.StepUntil([&] { return seen.defeat.has_value(); }));
    EXPECT_FALSE(seen.defeat->won);
    EXPECT_EQ(seen.defeat->placement, 4);
    EXPECT_EQ(seen.defeat->killedBy, std::string("Caught by the zone"));
    game.Step(10);
    EXPECT_FALSE(seen.ended.has_value()) << "no winner, no results";

    game::Match* next = game.Games().CreateMatch({&game.Record(0)}, GameMode::Deathmatch);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->matchId, 0);
}

// A go step belongs to its run: a match reset during the countdown and started again in the same
// arena goes live 4 s after its own start, not at the first run's go.
TEST(MatchManager, AMatchResetInItsCountdownAndRetakenNeverGoesLiveEarly) {
    MatchGame game(1);
    ASSERT_TRUE(game.isConnected);
    game::Match& first = game.StartWith({0}, GameMode::Deathmatch, 1);
    game.StepSeconds(2.0);
    game.Matches().ResetMatch(first);
    game.Record(0).currentMatchId = -1;
    game::Match& second = game.StartWith({0}, GameMode::Deathmatch, 1);
    ASSERT_EQ(&second, &first);
    game.StepSeconds(2.5);
    EXPECT_EQ(second.goTime, -1.0) << "the first run's go must not free this run";
    EXPECT_FALSE(game.Record(0).GetObject().Get<game::PlayerMove>()->canMove.Get());
    game.StepSeconds(1.6);
    EXPECT_GE(second.goTime, 0.0);
    EXPECT_TRUE(game.Record(0).GetObject().Get<game::PlayerMove>()->canMove.Get());
}

// An end-screen player stays tagged with his old match id; when that arena already runs a new
// match, his late death must not count in it.
TEST(MatchManager, ADeathOfAPlayerWhoIsNoEntryOfTheMatchChangesNothing) {
    MatchGame game(2);
    ASSERT_TRUE(game.isConnected);
    game::Match& match = game.StartWith({0}, GameMode::Deathmatch, 2);
    game::LobbyPlayer& stranger = game.Record(1);
    stranger.currentMatchId = 0;
    game.StepSeconds(5.0);
    ASSERT_TRUE(MatchGame::Kill(stranger));
    EXPECT_TRUE(match.hasStarted);
    EXPECT_EQ(stranger.matchPlacement.Get(), 0);
    EXPECT_EQ(match.PlayerCount(), 3);
}

TEST(MatchManager, ADeadBotDisappearsThreeSecondsLaterAndKeepsItsEntry) {
    MatchGame game(1);
    ASSERT_TRUE(game.isConnected);
    game::Match& match = game.StartWith({0}, GameMode::Deathmatch, 3);
    game.StepSeconds(5.0);
    game::LobbyPlayer* bot = match.players[1].Get();
    ASSERT_TRUE(bot && bot->isBot.Get());
    ASSERT_TRUE(MatchGame::Kill(*bot, game.Record(0).GetObject().Get<net::NetworkIdentity>()));
    EXPECT_EQ(game.Record(0).matchKills.Get(), 1);
    EXPECT_EQ(bot->matchPlacement.Get(), 4);
    game.StepSeconds(2.9);
    EXPECT_NE(match.players[1].Get(), nullptr);
    game.StepSeconds(0.2);
    EXPECT_EQ(match.players[1].Get(), nullptr);
    EXPECT_EQ(match.PlayerCount(), 4) << "a despawned bot's entry stays";
    EXPECT_TRUE(match.hasStarted);
}

}  // namespace

namespace {

// The reset destroys what the match spawned (on the network) and empties its lists; a player who
// returns to the lobby after the reset, or after the arena was reserved again, leaves the new
// match untouched.
TEST(MatchManager, TheResetDestroysTheMatchObjectsAndALateDepartureChangesNothing) {
    MatchGame game(2);
    ASSERT_TRUE(game.isConnected);
    game::Match& match = game.StartWith({0, 1}, GameMode::Deathmatch);
    std::vector<engine::Object*> spawned;
    for (auto* list : {&match.monsters, &match.placeables, &match.trees, &match.loot, &match.platforms}) {
        engine::Object& object = game.ServerWorld().CreateObject("spawned");
        spawned.push_back(&object);
        list->emplace_back(&object);
    }
    const engine::Handle<engine::Object> first(spawned.front());
    game.StepSeconds(5.0);
    ASSERT_TRUE(MatchGame::Kill(game.Record(1)));
    EXPECT_FALSE(match.reserved);
    EXPECT_TRUE(match.loot.empty());
    EXPECT_TRUE(match.monsters.empty());
    game.Step(1);
    EXPECT_EQ(first.Get(), nullptr);

    game::Match* next = game.Games().CreateMatch({&game.Record(1)}, GameMode::Deathmatch);
    ASSERT_EQ(next, &match);
    game.Matches().OnPlayerLeft(&game.Record(0), 0);
    EXPECT_TRUE(next->reserved);
    EXPECT_EQ(next->PlayerCount(), 1);
    game.Matches().OnPlayerLeft(&game.Record(0), 7);
}

// During the lobby's 2.5 s hold a player who leaves is dropped; when all leave, the arena is
// freed with its log line.
TEST(MatchManager, PlayersLeavingDuringTheHoldAreDroppedOrTheArenaFreed) {
    engine::log::CaptureSink log;
    MatchGame game(0);
    game::LobbyPlayer& stays = game.AddLobbyPlayer("stays");
    game::LobbyPlayer& leaves = game.AddLobbyPlayer("leaves");
    game.Lobby().StartMatchServer({&stays, &leaves}, GameMode::Deathmatch, 0);
    game::Match* match = game.Games().GetMatch(0);
    ASSERT_NE(match, nullptr);
    EXPECT_TRUE(stays.isMatchBeingPrepared);
    game.ServerWorld().Destroy(leaves.GetObject());
    game.StepSeconds(2.4);
    EXPECT_FALSE(match->hasStarted);
    game.StepSeconds(0.2);
    EXPECT_TRUE(match->hasStarted);
    EXPECT_EQ(match->PlayerCount(), 1);
    EXPECT_FALSE(stays.isMatchBeingPrepared);

    game::LobbyPlayer& lone = game.AddLobbyPlayer("lone");
    game.Lobby().StartMatchServer({&lone}, GameMode::TeamDeathmatch, 3);
    game::Match* second = game.Games().GetMatch(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->botsToAdd, 3);
    game.ServerWorld().Destroy(lone.GetObject());
    game.StepSeconds(2.6);
    EXPECT_TRUE(log.Contains("[Match] Match 1: alle Spieler vor dem Start gegangen – Arena wieder frei."));
    EXPECT_FALSE(second->reserved);
    EXPECT_EQ(second->botsToAdd, 0);
}

}  // namespace
