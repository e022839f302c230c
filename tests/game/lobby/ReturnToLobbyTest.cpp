/*
 * Checks how a match ends for one player: the result row built from the match statistics, and the
 * return that strips the match state and puts the player back in the lobby. The fixture seats
 * alice, bob and a server bot in one match and leaves carol in the lobby. A return is started on
 * the client, by the end screen's button or by CmdReturnToLobby. Its effects are then read on the
 * server record and, for alice, also on her own screens and on bob's copy of her.
 */
#include "engine/log/Log.hpp"

#include "net/core/NetworkConnection.hpp"
#include "net/core/NetworkServer.hpp"

#include "game/combat/TeamIdentity.hpp"
#include "game/lobby/LobbySpawn.hpp"
#include "game/player/NetworkEquipment.hpp"
#include "game/player/PlayerDeathVisual.hpp"
#include "game/player/PlayerInventory.hpp"
#include "game/player/PlayerTemplate.hpp"

#include "tests/game/lobby/LobbyGame.hpp"
#include "tests/game/lobby/MatchScreens.hpp"
#include "tests/support/MatchSetup.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using game::LobbyPlayer;
using game::MatchResult;
using lobbytest::LobbyGame;
using lobbytest::MatchScreens;

constexpr int MatchId = 2;
constexpr int Potion = 5001;
constexpr int Cosmetic = 13002;
constexpr int Vest = 1001;

// Sums the quantity over the slots that hold the item, so a stack split across slots is counted
// whole and an absent item gives 0.
int CountOf(const game::PlayerInventory& bag, int itemId) {
    int count = 0;
    for (const game::InventoryItem& slot : bag.InventoryData().GetList())
        if (slot.itemID == itemId) count += slot.quantity;
    return count;
}

// One row of the result table. expectedKilledBy is optional because an empty string and no value
// are different results: the server gives an empty text when no killer applies, the client's own
// call gives no value.
struct ResultCase {
    const char* name;
    bool won;
    const char* killedBy;
    std::optional<std::string> expectedKilledBy;
};

TEST(MatchResultRows, AreBuiltFromTheMatchStatisticsWithKilledByNeverMissing) {
    LobbyGame game({"alice"});
    ASSERT_TRUE(game.ConnectAll());
    LobbyPlayer& record = game.OnServer(0);
    const ResultCase cases[] = {
        {"defeated by a player", false, "Bob", "Bob"},
        {"defeated, cause unset", false, "", ""},
        {"winner with a stored killer", true, "Bob", ""},
        {"winner", true, "", ""},
    };
    for (const ResultCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        record.ResetMatchStats(6);
        record.matchPlacement = 3;
        record.matchKills = 2;
        record.matchMonsterKills = 4;
        record.matchDamage = 130;
        record.matchSurvivedSeconds = 95;
        record.matchKilledBy = testCase.killedBy;
        // The won flag, gold and player count come in as arguments; the rest is read from the
        // record. A stored killer "Bob" is kept for a defeat and turned into an empty text for a
        // win.
        const MatchResult result = record.BuildMatchResult(testCase.won, 40, 6);
        EXPECT_EQ(result.won, testCase.won);
        EXPECT_EQ(result.goldReward, 40);
        EXPECT_EQ(result.placement, 3);
        EXPECT_EQ(result.totalPlayers, 6);
        EXPECT_EQ(result.kills, 2);
        EXPECT_EQ(result.monsterKills, 4);
        EXPECT_EQ(result.damageDealt, 130);
        EXPECT_EQ(result.survivedSeconds, 95);
        EXPECT_EQ(result.killedBy, testCase.expectedKilledBy);
    }
    engine::log::CaptureSink log;
    // The same call on the client's copy builds no real row: it warns and returns placement 0,
    // although the server record holds 3.
    const MatchResult onClient = game.Own(0).BuildMatchResult(false, 40, 6);
    EXPECT_TRUE(log.Contains(engine::log::Level::Warning, "LobbyPlayer.BuildMatchResult"));
    EXPECT_EQ(onClient.placement, 0);
    EXPECT_EQ(onClient.killedBy, std::nullopt);
}

/// Two players in one match, a third in the lobby, and a server bot in the match.
class ReturnToLobby : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(game.ConnectAll());
        net::NetworkServer& server = game.Fixture().ServerManager().Server();
        net::NetworkConnection& botConnection = server.AddBotConnection();
        engine::Object* botObject = game.ServerWorld().Instantiate(game::PlayerTemplate::Name);
        ASSERT_NE(botObject, nullptr);
        // The bot flag is set before the object joins the server as a player, so it is in place
        // when the join runs.
        botObject->Get<LobbyPlayer>()->isBot = true;
        server.AddPlayerForConnection(botConnection, *botObject);
        bot = botObject->Get<LobbyPlayer>();
        // Seats the three in match 2 directly, without a lobby hand-off or hold. The steps after
        // it let the clients receive the new state.
        testsupport::SeatInMatch(game.ServerWorld(), MatchId,
                                 {&Alice().GetObject(), &game.OnServer(1).GetObject(), botObject});
        game.Step(5);
    }

    LobbyPlayer& Alice() { return game.OnServer(0); }

    LobbyGame game{{"alice", "bob", "carol"}};
    LobbyPlayer* bot = nullptr;
};

TEST_F(ReturnToLobby, SpectatorChecksGoToThePlayersLeftInTheMatchButNeverToBots) {
    std::vector<LobbyPlayer*> recipients = Alice().SpectatorsToValidate(MatchId);
    ASSERT_EQ(recipients.size(), 2u);  // alice herself is still in the match before the reset
    EXPECT_EQ(std::count(recipients.begin(), recipients.end(), bot), 0);
    EXPECT_EQ(std::count(recipients.begin(), recipients.end(), &game.OnServer(1)), 1);
    EXPECT_EQ(std::count(recipients.begin(), recipients.end(), &game.OnServer(2)), 0);
    // From the lobby: every lobby player with a client.
    const std::vector<LobbyPlayer*> fromLobby = Alice().SpectatorsToValidate(-1);
    // Carol is the one player outside the match. Asking through alice's record for match -1 does
    // not add alice, who is still in match 2.
    ASSERT_EQ(fromLobby.size(), 1u);
    EXPECT_EQ(fromLobby.front(), &game.OnServer(2));
}

TEST_F(ReturnToLobby, TheEndScreenButtonBringsThePlayerBackStrippedToTheLobby) {
    const MatchScreens screens = MatchScreens::Build(game.ClientWorld(0));
    game.Step(2);
    game::PlayerInventory& bag = *Alice().GetObject().Get<game::PlayerInventory>();
    bag.InventoryData().AddItem(Potion, 3);
    bag.InventoryData().AddItem(Cosmetic, 1);
    Alice().GetObject().Get<game::NetworkEquipment>()->armorID = Vest;
    Alice().ResetMatchStats(3);
    Alice().matchKills = 2;
    Alice().isReady = true;
    // Far from the lobby, so that the later check for less than 5 units from the spawn point fails
    // if the player is not moved.
    Alice().GetObject().SetPosition({300.0f, 0.0f, 0.0f});
    Alice().TargetShowDefeat(Alice().ConnectionToClient(), Alice().BuildMatchResult(false, 10, 3));
    ASSERT_TRUE(game.StepUntil([&] { return screens.gameOver->IsShowing(); }));

    // Bob's client has its own copy of alice. It is fetched while both are in the match, and the
    // same object is then watched through hiding and showing, so it has to outlive her change of
    // match.
    const auto* seenByBob = game.SeenBy(1, 0)->GetObject().Get<game::PlayerDeathVisual>();
    ASSERT_NE(seenByBob, nullptr);
    screens.gameOver->LeaveToLobby();
    ASSERT_TRUE(game.StepUntil([&] { return seenByBob->IsHiddenForTransition(); }));
    EXPECT_FALSE(Alice().IsInMatch());
    // Shown again only once alice's screen has gone opaque and shows the lobby: the finish is sent
    // after the fade-out, and her fade-in has barely begun when bob sees her.
    ASSERT_TRUE(game.StepUntil([&] { return !seenByBob->IsHiddenForTransition(); }, 200));
    EXPECT_GT(screens.fader->Alpha(), 0.8f);
    EXPECT_TRUE(screens.lobbyMenu->IsActiveSelf());
    EXPECT_FALSE(Alice().isReady.Get());
    EXPECT_EQ(Alice().matchPlayerCount.Get(), 0);
    EXPECT_EQ(Alice().matchKills.Get(), 0);
    EXPECT_EQ(Alice().currentMatchCenter.Get().x, 0.0f);
    EXPECT_EQ(Alice().GetObject().Get<game::TeamIdentity>()->teamId.Get(), game::TeamIdentity::NoTeam);
    EXPECT_EQ(Alice().GetObject().Get<game::NetworkEquipment>()->armorID.Get(), 0);
    EXPECT_EQ(CountOf(bag, Potion), 0);
    EXPECT_EQ(CountOf(bag, Cosmetic), 1);
    const engine::Vec3 spawn = Alice().SpawnPosition();
    const engine::Vec3 at = Alice().GetObject().Position();
    EXPECT_LT(std::hypot(at.x - spawn.x, at.y - spawn.y), 5.0f);
    EXPECT_TRUE(game.OnServer(1).IsInMatch());

    // The client hides the end screen, shows the lobby menu and fades back in.
    ASSERT_TRUE(game.StepUntil([&] { return screens.fader->Alpha() == 0.0f; }, 200));
    EXPECT_FALSE(screens.gameOver->IsShowing());
    EXPECT_TRUE(screens.lobbyMenu->IsActiveSelf());
    EXPECT_FALSE(screens.matchMenu->IsActiveSelf());
    EXPECT_EQ(screens.camera->CurrentTarget(), &game.Own(0).GetObject());
    EXPECT_FALSE(game.Own(0).IsInMatch());
}

TEST_F(ReturnToLobby, AReturnFromTheLobbyRunsTheSameStepsWithoutAMatch) {
    // Carol is not seated in the match. Her potions still go, which shows that the stripping does
    // not depend on having a match to leave.
    game::PlayerInventory& bag = *game.OnServer(2).GetObject().Get<game::PlayerInventory>();
    bag.InventoryData().AddItem(Potion, 2);
    engine::log::CaptureSink log;
    game.Own(2).CmdReturnToLobby();
    game.Step(5);
    EXPECT_EQ(CountOf(bag, Potion), 0);
    EXPECT_FALSE(game.OnServer(2).IsInMatch());
    EXPECT_FALSE(log.Contains(engine::log::Level::Error, ""));
}

}  // namespace
