/*
 * Drives a match start with a server and connected clients, from the hand-off by StartMatchServer
 * through the hold to a running match, a defeat and the way back to the lobby. Each test builds a
 * MatchGame, hands records marked ready to the lobby manager and advances simulated time, reading
 * the server's records beside a client's screens. Where screens are used, they are built before
 * the hand-off, so they exist when the client is told of the match. Where a client has to catch up
 * with the server, a bounded StepUntil waits.
 */
#include "engine/log/Log.hpp"

#include "net/core/NetworkConnection.hpp"

#include "game/player/PlayerInventory.hpp"
#include "game/ui/LoadingScreen.hpp"
#include "game/ui/UIGameOver.hpp"

#include "tests/game/lobby/MatchScreens.hpp"
#include "tests/game/match/MatchGame.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using game::GameMode;
using game::LobbyPlayer;
using lobbytest::MatchScreens;
using matchtest::MatchGame;

constexpr double Hold = game::LobbyManager::MatchStartHoldSeconds;

// Marks the given players ready and gives their server records as handles, the form in which
// StartMatchServer takes a group. The flag is set first because the tests check whether the
// hand-off clears it or leaves it.
std::vector<engine::Handle<LobbyPlayer>> Group(MatchGame& game, const std::vector<int>& humans) {
    std::vector<engine::Handle<LobbyPlayer>> players;
    for (int i : humans) {
        game.Record(i).isReady = true;
        players.emplace_back(&game.Record(i));
    }
    return players;
}

TEST(MatchStart, WithEveryArenaReservedNobodyIsToldAndEveryoneStaysReady) {
    MatchGame game(2, 1);
    ASSERT_TRUE(game.isConnected);
    const MatchScreens screens = MatchScreens::Build(game.ClientWorld(1));
    game.StartWith({0}, GameMode::Deathmatch);
    // Player 0's match has taken the arena, so this hand-off finds none free. The record is
    // expected to stay as it was: still ready, not marked as being prepared, and with no loading
    // screen or fade on the client.
    game.Lobby().StartMatchServer(Group(game, {1}), GameMode::Deathmatch, 0);
    game.StepSeconds(Hold + 0.5);
    EXPECT_TRUE(game.Record(1).isReady.Get());
    EXPECT_FALSE(game.Record(1).isMatchBeingPrepared);
    EXPECT_FALSE(screens.loading->IsShown());
    EXPECT_FLOAT_EQ(screens.fader->Alpha(), 0.0f);
    EXPECT_FALSE(game.Record(1).IsInMatch());
}

TEST(MatchStart, TheHoldUnreadiesRefusesAReadyAndStartsAfterTwoAndAHalfSeconds) {
    MatchGame game(2);
    ASSERT_TRUE(game.isConnected);
    const MatchScreens screens = MatchScreens::Build(game.ClientWorld(0));
    // The loading screen pictures the mode the local record chose.
    game.Record(0).SelectedMode = GameMode::TeamDeathmatch;
    game.Step(2);
    // One bot is asked for beside two humans. It shows up as botsToAdd during the hold and in the
    // player count of 3 after the start.
    game.Lobby().StartMatchServer(Group(game, {0, 1}), GameMode::Deathmatch, 1);
    game::Match* match = game.Games().GetMatch(0);
    ASSERT_NE(match, nullptr);
    EXPECT_TRUE(match->reserved);
    EXPECT_EQ(match->botsToAdd, 1);
    for (int i : {0, 1}) {
        EXPECT_FALSE(game.Record(i).isReady.Get());
        EXPECT_TRUE(game.Record(i).isMatchBeingPrepared);
    }
    ASSERT_TRUE(game.StepUntil([&] { return screens.loading->IsShown(); }, 10));
    ASSERT_NE(screens.loading->ModeImage()->sprite, nullptr);
    EXPECT_EQ(screens.loading->ModeImage()->sprite->name, "mode_tdm");

    // A ready during the hold would queue the player for a second match.
    game.Own(1).CmdSetReady(true, GameMode::Deathmatch);
    // This step and the next straddle the end of the hold: with a hold of 2.5 s they are 2.4 s and
    // 0.2 s, so the match must still be waiting after the first and running after the second.
    game.StepSeconds(Hold - 0.1);
    EXPECT_FALSE(game.Record(1).isReady.Get());
    EXPECT_FALSE(match->hasStarted) << "the hold lasts its whole time, faded or not";
    EXPECT_FLOAT_EQ(screens.fader->Alpha(), 1.0f);
    game.StepSeconds(0.2);
    EXPECT_TRUE(match->hasStarted);
    EXPECT_EQ(match->PlayerCount(), 3);
    for (int i : {0, 1}) {
        EXPECT_TRUE(game.Record(i).IsInMatch());
        EXPECT_FALSE(game.Record(i).isMatchBeingPrepared);
    }
    // The client is switched into the arena and told the count.
    ASSERT_TRUE(game.StepUntil([&] { return screens.aliveText->text == "3 / 3"; }, 20));
    ASSERT_TRUE(game.StepUntil([&] { return screens.fader->Alpha() == 0.0f; }, 100));
    EXPECT_TRUE(screens.matchMenu->IsActiveSelf());
    EXPECT_FALSE(screens.loading->IsShown());
}

TEST(MatchStart, APlayerWhoLeavesDuringTheHoldIsDroppedAndTheOtherStarts) {
    MatchGame game(2);
    ASSERT_TRUE(game.isConnected);
    game.Lobby().StartMatchServer(Group(game, {0, 1}), GameMode::Deathmatch, 0);
    game.Step(5);
    game.Record(1).ConnectionToClient()->Disconnect();
    game.StepSeconds(Hold);
    game::Match* match = game.Games().GetMatch(0);
    ASSERT_NE(match, nullptr);
    ASSERT_TRUE(game.StepUntil([&] { return match->hasStarted; }, 50));
    // The count is asserted, not just expected, because front() on an empty list would be
    // undefined.
    ASSERT_EQ(match->PlayerCount(), 1);
    EXPECT_EQ(match->players.front().Get(), &game.Record(0));
    EXPECT_TRUE(game.Record(0).IsInMatch());
}

TEST(MatchStart, WhenEveryoneLeavesDuringTheHoldTheArenaIsFreedAgain) {
    MatchGame game(1);
    ASSERT_TRUE(game.isConnected);
    engine::log::CaptureSink log;
    game.Lobby().StartMatchServer(Group(game, {0}), GameMode::Deathmatch, 2);
    game.Step(5);
    game.Record(0).ConnectionToClient()->Disconnect();
    // The two bots asked for do not keep the match alive: once the last human has gone, the arena
    // is given back instead of starting.
    game.StepSeconds(Hold + 0.2);
    EXPECT_TRUE(log.Contains("[Match] Match 0: alle Spieler vor dem Start gegangen – Arena wieder frei."));
    game::Match* match = game.Games().GetMatch(0);
    ASSERT_NE(match, nullptr);
    EXPECT_FALSE(match->reserved);
    EXPECT_FALSE(match->hasStarted);
}

// One round: hand-off, hold, start, defeat, end screen, return, and the lobby again with only the
// cosmetics in the bag, which the logout saves.
TEST(MatchStart, OneRoundFromTheHandOffBackToTheLobby) {
    MatchGame game(2);
    ASSERT_TRUE(game.isConnected);
    const MatchScreens screens = MatchScreens::Build(game.ClientWorld(0));
    game.Step(2);
    game.Lobby().StartMatchServer(Group(game, {0, 1}), GameMode::Deathmatch, 0);
    game.StepSeconds(Hold + 0.2);
    game::Match* match = game.Games().GetMatch(0);
    ASSERT_TRUE(match && match->hasStarted);
    game::PlayerInventory& bag = *game.Record(0).GetObject().Get<game::PlayerInventory>();
    // Waits for the bag to arrive from the backend, so the two items are added to loaded contents.
    ASSERT_TRUE(game.StepUntil([&] { return bag.IsLoadedFromBackend(); }, 200));
    bag.InventoryData().AddItem(5001, 2);
    bag.InventoryData().AddItem(13002, 1);
    game.StepSeconds(4.5);  // past the countdown

    ASSERT_TRUE(MatchGame::Kill(game.Record(0)));
    ASSERT_TRUE(game.StepUntil([&] { return screens.gameOver->HasResult(); }, 100));
    EXPECT_FALSE(screens.gameOver->Result().won);
    EXPECT_EQ(screens.gameOver->Result().placement, 2);

    screens.gameOver->LeaveToLobby();
    ASSERT_TRUE(game.StepUntil([&] { return !game.Record(0).IsInMatch(); }, 200));
    // The opaque screen is awaited before the clear one. The fader may still read 0 right after
    // the player leaves, and a lone wait for 0 would then pass before the fade-out had begun.
    ASSERT_TRUE(game.StepUntil([&] { return screens.fader->Alpha() == 1.0f; }, 100));
    ASSERT_TRUE(game.StepUntil([&] { return screens.fader->Alpha() == 0.0f; }, 200));
    EXPECT_FALSE(game.Own(0).IsInMatch());
    EXPECT_FALSE(game.Record(0).isReady.Get());
    int cosmetics = 0;
    int others = 0;
    for (const game::InventoryItem& slot : bag.InventoryData().GetList()) {
        if (slot.IsEmpty()) continue;
        (slot.itemID == 13002 ? cosmetics : others) += slot.quantity;
    }
    EXPECT_EQ(cosmetics, 1);
    EXPECT_EQ(others, 0);

    // The logout saves the lobby bag.
    game.Own(0).CmdRequestLogout();
    // The stored bag is read after the server player is gone, since a logout may take many frames
    // and the bag is saved as part of it.
    ASSERT_TRUE(game.StepUntil([&] { return game.fixture.ServerPlayer(game.accounts[0].userId) == nullptr; }, 500));
    ASSERT_TRUE(game.fixture.Relogin(game.accounts[0]));
    const std::string stored = game.fixture.StoredBag(game.accounts[0]);
    EXPECT_NE(stored.find("13002"), std::string::npos) << stored;
    EXPECT_EQ(stored.find("5001"), std::string::npos) << stored;
}

}  // namespace
