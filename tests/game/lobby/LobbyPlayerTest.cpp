/*
 * Checks a player's lobby record from both ends: its serialised bytes, the commands its owner
 * sends, and its entries in the lobby registry and on the lobby screen. A test builds a LobbyGame
 * with one client per name, connects them, changes a record on one side and steps the game until
 * the other side shows it. Own(i) is client i's copy of its own record, OnServer(i) the server's
 * copy, and SeenBy(a, b) client a's copy of player b's record.
 */
#include "engine/log/Log.hpp"

#include "net/transport/MemoryNetwork.hpp"
#include "net/transport/MemoryTransport.hpp"
#include "net/wire/NetworkWriter.hpp"

#include "game/lobby/LobbyManager.hpp"
#include "game/network/ClientSession.hpp"
#include "game/scenes/Bootstrap.hpp"
#include "game/scenes/LobbySceneBuilder.hpp"

#include "tests/game/lobby/LobbyGame.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace {

using game::GameMode;
using game::LobbyPlayer;
using lobbytest::LobbyGame;

std::vector<int> BytesOf(const net::NetworkWriter& writer) {
    std::vector<int> bytes;
    for (const std::byte b : writer.Data()) bytes.push_back(std::to_integer<int>(b));
    return bytes;
}

std::vector<int> FullState(const LobbyPlayer& record) {
    net::NetworkWriter writer;
    record.WriteFullState(writer);
    return BytesOf(writer);
}

// Reads the pending changes without using them up: the byte test below takes a delta by hand and
// still expects the same change to reach the client afterwards.
std::vector<int> Delta(const LobbyPlayer& record) {
    net::NetworkWriter writer;
    record.WriteDelta(writer);
    return BytesOf(writer);
}

// isReady, currentMatchId -1 (zigzag 1), isBot, the centre as three floats, hasBounty, kills,
// placement, player count, mode, appearance, trail, face, partner, then the empty owned list.
const std::vector<int> DefaultFullState{0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};

TEST(LobbyPlayer, NewRecordIsInTheLobbyNotReadyWithoutModeOrCosmetics) {
    LobbyGame game({"alice"});
    ASSERT_TRUE(game.ConnectAll());
    const LobbyPlayer& record = game.Own(0);
    EXPECT_EQ(record.currentMatchId.Get(), -1);
    EXPECT_FALSE(record.IsInMatch());
    EXPECT_TRUE(record.IsInLobby());
    EXPECT_FALSE(record.isReady.Get());
    EXPECT_EQ(record.SelectedMode.Get(), GameMode::None);
    EXPECT_EQ(record.unlockedCosmetics.Size(), 0u);
    EXPECT_EQ(FullState(game.OnServer(0)), DefaultFullState);
}

TEST(LobbyPlayer, FullAndDeltaBytesOfAKnownChangeReachTheClient) {
    LobbyGame game({"alice"});
    ASSERT_TRUE(game.ConnectAll());
    LobbyPlayer& server = game.OnServer(0);
    // No step runs between these three writes and the delta, so all three are still pending and
    // share one mask.
    server.isReady = true;
    server.SelectedMode = GameMode::TeamDeathmatch;
    server.partnerNetId = 300u;

    // Mask bits 0, 8 and 12 = 4353 (three bytes: 249, then 4353 - 2288 as two bytes), ready 1,
    // mode 2 zigzag 4, partner 300 (two bytes: 241, 60), then no list changes.
    EXPECT_EQ(Delta(server), (std::vector<int>{249, 8, 17, 1, 4, 241, 60, 0}));
    // In the default layout ready is byte 0, the floats fill 3 to 14, mode is 19 and partner 23.
    // Partner 300 needs two bytes, so the second goes in at 24 and the list byte moves on to 25.
    std::vector<int> full = DefaultFullState;
    full[0] = 1;
    full[19] = 4;
    full[23] = 241;
    full.insert(full.begin() + 24, 60);
    EXPECT_EQ(FullState(server), full);

    ASSERT_TRUE(game.StepUntil([&] { return game.Own(0).partnerNetId.Get() == 300u; }));
    EXPECT_TRUE(game.Own(0).isReady.Get());
    EXPECT_EQ(game.Own(0).SelectedMode.Get(), GameMode::TeamDeathmatch);
    EXPECT_EQ(FullState(game.Own(0)), full);
}

TEST(LobbyPlayer, ResetMatchStatsKeepsOnlyThePlayerCount) {
    LobbyGame game({"alice"});
    ASSERT_TRUE(game.ConnectAll());
    LobbyPlayer& record = game.OnServer(0);
    // Every stat gets a non-default value first, so a field that the reset forgets would fail a
    // check below.
    record.matchKills = 3;
    record.hasBounty = true;
    record.matchPlacement = 2;
    record.matchKilledBy = "zone";
    record.matchGoldEarned = 40;
    record.matchSurvivedSeconds = 90;
    record.matchDamage = 500;
    record.matchMonsterKills = 7;
    record.matchBossKills = 1;
    record.matchGoldPaid = true;
    record.ResetMatchStats(5);
    EXPECT_EQ(record.matchPlayerCount.Get(), 5);
    EXPECT_EQ(record.matchKills.Get(), 0);
    EXPECT_FALSE(record.hasBounty.Get());
    EXPECT_EQ(record.matchPlacement.Get(), 0);
    // The killer, gold, time and damage values are not in the serialised layout above, so they are
    // checked on the server's copy.
    EXPECT_EQ(record.matchKilledBy, "");
    EXPECT_EQ(record.matchGoldEarned, 0);
    EXPECT_EQ(record.matchSurvivedSeconds, 0);
    EXPECT_EQ(record.matchDamage, 0);
    EXPECT_EQ(record.matchMonsterKills, 0);
    EXPECT_EQ(record.matchBossKills, 0);
    EXPECT_FALSE(record.matchGoldPaid);
    ASSERT_TRUE(game.StepUntil([&] { return game.Own(0).matchPlayerCount.Get() == 5; }));
}

TEST(LobbyPlayer, ServerOnlyOperationOnAClientOnlyWarns) {
    LobbyGame game({"alice"});
    ASSERT_TRUE(game.ConnectAll());
    engine::log::CaptureSink log;
    // Called on the client's copy, this must do no more than warn: the count stays 0 and does not
    // become 2.
    game.Own(0).ResetMatchStats(2);
    EXPECT_TRUE(log.Contains(engine::log::Level::Warning, "LobbyPlayer.ResetMatchStats"));
    EXPECT_EQ(game.Own(0).matchPlayerCount.Get(), 0);
}

// ---- Commands ----

TEST(LobbyPlayer, ReadyCommandsSetReadyAndModeAndAskTheMatchmakerToCheckSoon) {
    LobbyGame game({"alice", "bob"});
    ASSERT_TRUE(game.ConnectAll());
    game.Own(0).CmdSetReady(true, GameMode::Deathmatch);
    ASSERT_TRUE(game.StepUntil([&] { return game.SeenBy(1, 0)->isReady.Get(); }));
    EXPECT_EQ(game.SeenBy(1, 0)->SelectedMode.Get(), GameMode::Deathmatch);
    // The matchmaker's own frames run on from 9 s.
    EXPECT_GE(game.Matchmaker().checkTimer, game::MatchmakingManager::SoonTimer);
    // The timer runs on while the test waits for bob's copy, so it is checked as a half-second
    // range and not as one value.
    EXPECT_LT(game.Matchmaker().checkTimer, game::MatchmakingManager::SoonTimer + 0.5);

    // An unready keeps the timer; the one-argument form keeps the mode.
    game.Matchmaker().checkTimer = 0.0;
    game.Own(0).ToggleReady();
    ASSERT_TRUE(game.StepUntil([&] { return !game.SeenBy(1, 0)->isReady.Get(); }));
    EXPECT_EQ(game.SeenBy(1, 0)->SelectedMode.Get(), GameMode::Deathmatch);
    EXPECT_LT(game.Matchmaker().checkTimer, 0.5);

    // The mode command never touches the ready state.
    game.Own(0).CmdSetReady(true);
    game.Own(0).CmdSetGameMode(GameMode::TeamDeathmatch);
    // The mode command is sent last. Once its mode is visible, the ready command before it has
    // been handled too, so the ready check needs no wait of its own.
    ASSERT_TRUE(game.StepUntil([&] { return game.SeenBy(1, 0)->SelectedMode.Get() == GameMode::TeamDeathmatch; }));
    EXPECT_TRUE(game.SeenBy(1, 0)->isReady.Get());
}

TEST(LobbyPlayer, UnknownModeIsStoredAndShownWithoutLookup) {
    LobbyGame game({"alice", "bob"});
    ASSERT_TRUE(game.ConnectAll());
    // A number far outside the named modes has to survive the whole path: command, server record,
    // bob's copy and bob's lobby row.
    const auto unknown = static_cast<GameMode>(1000000);
    game.Own(0).CmdSetReady(true, unknown);
    ASSERT_TRUE(game.StepUntil([&] { return game.SeenBy(1, 0)->SelectedMode.Get() == unknown; }));
    EXPECT_EQ(game.OnServer(0).SelectedMode.Get(), unknown);
    const auto& rows = game.Lobby(1).Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0].mode == unknown || rows[1].mode == unknown);
}

TEST(LobbyPlayer, ReadyFromAPlayerInAMatchIsTakenButNotWhileItsMatchIsPrepared) {
    LobbyGame game({"alice"});
    ASSERT_TRUE(game.ConnectAll());
    game.OnServer(0).currentMatchId = 1;
    game.Own(0).CmdSetReady(true);
    game.Step(10);
    EXPECT_TRUE(game.OnServer(0).isReady.Get());

    engine::log::CaptureSink log;
    // Ready is taken back, and that is handled, before the preparing flag is set. Otherwise the
    // record would still be ready from the first half, and a refused command could not be told
    // from an accepted one.
    game.Own(0).CmdSetReady(false);
    game.Step(10);
    game.OnServer(0).isMatchBeingPrepared = true;
    game.Own(0).CmdSetReady(true, GameMode::Deathmatch);
    game.Step(10);
    EXPECT_FALSE(game.OnServer(0).isReady.Get());
    EXPECT_TRUE(log.Contains("[Lobby] ready refused while a match is prepared"));
}

TEST(LobbyPlayer, CommandsOnAnotherPlayersRecordAreRefused) {
    LobbyGame game({"alice", "bob"});
    ASSERT_TRUE(game.ConnectAll());
    // Client 0 sends these through its copy of bob's record. They must be dropped without closing
    // either connection.
    game.SeenBy(0, 1)->CmdSetReady(true, GameMode::Deathmatch);
    game.SeenBy(0, 1)->CmdLeaveParty();
    // A refusal changes nothing that could be waited for, so a fixed number of steps gives the
    // commands time to arrive.
    game.Step(20);
    EXPECT_FALSE(game.OnServer(1).isReady.Get());
    EXPECT_EQ(game.OnServer(1).SelectedMode.Get(), GameMode::None);
    EXPECT_EQ(game.Fixture().ServerManager().Server().Connections().size(), 2u);
}

TEST(LobbyPlayer, RepeatedLogoutRequestIsIgnored) {
    LobbyGame game({"alice"});
    ASSERT_TRUE(game.ConnectAll());
    engine::log::CaptureSink log;
    game.Own(0).CmdRequestLogout();
    // Sent with no step in between, so the second request follows before the connection has
    // closed. Exactly one of the two is logged as repeated.
    game.Own(0).CmdRequestLogout();
    ASSERT_TRUE(game.StepUntil([&] { return game.Fixture().ServerManager().Server().Connections().empty(); }));
    EXPECT_EQ(log.Count("[Logout] repeated logout request ignored"), 1);
}

// ---- Registry ----

TEST(LobbyManager, RegistersEachRecordOnceAndRaisesOnlyOnChange) {
    LobbyGame game({"alice", "bob"});
    int changes = 0;
    game::LobbyManager* manager = game::LobbyManager::Instance(game.ServerWorld());
    ASSERT_NE(manager, nullptr);
    // Subscribed before anyone connects, so the registrations of alice and bob are counted as
    // changes 1 and 2.
    manager->OnLobbyChanged.Subscribe(&changes, [&] { ++changes; });
    ASSERT_TRUE(game.ConnectAll());
    EXPECT_EQ(manager->GetPlayers().size(), 2u);
    EXPECT_EQ(changes, 2);

    LobbyPlayer& alice = game.OnServer(0);
    // Registering a known record again adds no entry and raises no event. Of the two unregister
    // calls only the first finds the record, which takes the count from 2 to 3.
    manager->RegisterPlayer(alice);
    EXPECT_EQ(manager->GetPlayers().size(), 2u);
    EXPECT_EQ(changes, 2);
    manager->UnregisterPlayer(alice);
    manager->UnregisterPlayer(alice);
    EXPECT_EQ(changes, 3);
    manager->RegisterPlayer(alice);
    EXPECT_EQ(manager->GetPlayers().back(), &alice);

    game.Manager(1).StopClient();
    ASSERT_TRUE(game.StepUntil([&] { return manager->GetPlayers().size() == 1; }));
    EXPECT_EQ(manager->GetPlayers().front(), &alice);
}

TEST(LobbyManager, ModeAndReadyGoThroughTheLocalRecord) {
    LobbyGame game({"alice"});
    engine::log::CaptureSink log;
    game::LobbyManager* manager = game::LobbyManager::Instance(game.ClientWorld(0));
    ASSERT_NE(manager, nullptr);
    // Before the client connects there is no local record to send the mode through, so the manager
    // logs an error.
    manager->SetGameMode(GameMode::Deathmatch);
    EXPECT_TRUE(log.Contains(engine::log::Level::Error, "[GameMode]"));

    ASSERT_TRUE(game.ConnectAll());
    manager->SetGameMode(GameMode::Deathmatch);
    ASSERT_TRUE(game.StepUntil([&] { return game.Own(0).SelectedMode.Get() == GameMode::Deathmatch; }));
    manager->OnReadyClicked();
    ASSERT_TRUE(game.StepUntil([&] { return game.OnServer(0).isReady.Get(); }));
    EXPECT_EQ(game.OnServer(0).SelectedMode.Get(), GameMode::Deathmatch);
    manager->OnReadyClicked();
    ASSERT_TRUE(game.StepUntil([&] { return !game.OnServer(0).isReady.Get(); }));
}

TEST(LobbyPlayer, ClientListsEveryStartedRecordOnceAndForgetsStoppedOnes) {
    LobbyGame game({"alice", "bob", "cleo"});
    ASSERT_TRUE(game.ConnectAll());
    EXPECT_EQ(LobbyPlayer::AllPlayers(game.ClientWorld(0)).size(), 3u);
    const auto& rows = game.Lobby(0).Rows();
    ASSERT_EQ(rows.size(), 3u);
    game.Manager(2).StopClient();
    ASSERT_TRUE(game.StepUntil([&] { return LobbyPlayer::AllPlayers(game.ClientWorld(0)).size() == 2; }));
    // Match id 0 already counts as being in a match, because -1 is the value for none.
    game.OnServer(1).currentMatchId = 0;
    ASSERT_TRUE(game.StepUntil([&] { return game.SeenBy(0, 1)->IsInMatch(); }));
    // Bob is still connected, but the lobby rows leave out players in a match, so only alice
    // remains.
    game.Lobby(0).UpdatePlayerList();
    ASSERT_EQ(game.Lobby(0).Rows().size(), 1u);
    EXPECT_EQ(game.Lobby(0).Rows().front().name, "alice");
}

}  // namespace
