// Whole matches between the real programs over encrypted UDP: two players queue, the match is
// formed and counts down, one of them leaves, the other wins and is paid, both go back to the
// lobby, and the backend keeps the win and the gold; a lone player's match filled with bots.
#include "engine/json/Json.hpp"

#include "tests/e2e/SessionClient.hpp"
#include "tests/e2e/SessionStack.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace std::chrono_literals;
using e2e::LobbyOf;
using e2e::SessionClient;
using e2e::SessionStack;
using Event = engine::json::Value;

/// The switch into a match (or back to the lobby, with `inMatch` false).
std::optional<Event> WaitForTransition(SessionClient& client, bool inMatch, std::chrono::seconds timeout = 30s) {
    return client.WaitFor(
        [inMatch](const Event& event) {
            return event.value("event", "") == "transition" && event["inMatch"] == inMatch;
        },
        timeout);
}

/// What the backend holds for the account, as a fresh login reports it.
std::optional<Event> AccountAtNextLogin(SessionStack& stack, const std::string& name) {
    auto again = stack.StartClient(name);
    const std::optional<Event> login = again->WaitForEvent("login", 30s);
    again->LogoutAndQuit();
    return login;
}

TEST(Match, TwoPlayersQueueOneLeavesTheOtherWinsAndTheBackendKeepsTheWinAndTheGold) {
    SessionStack stack({"mia", "bob"}, 90);
    ASSERT_TRUE(stack.IsReady());
    ASSERT_TRUE(stack.StartServer());
    auto mia = stack.StartClient("mia");
    auto bob = stack.StartClient("bob");
    const auto miaAccount = mia->WaitForEvent("account", 30s);
    const auto bobAccount = bob->WaitForEvent("account", 30s);
    ASSERT_TRUE(miaAccount && bobAccount) << mia->Dump() << bob->Dump();
    ASSERT_TRUE(mia->WaitFor(LobbyOf({"mia", "bob"}), 20s));
    ASSERT_TRUE(bob->WaitFor(LobbyOf({"mia", "bob"}), 20s));

    // Both ready for a Deathmatch: no bots, the match forms within a second of the second ready.
    mia->Send("ready 1 1");
    bob->Send("ready 1 1");
    for (SessionClient* client : {mia.get(), bob.get()}) {
        const auto entered = WaitForTransition(*client, true);
        ASSERT_TRUE(entered) << client->Dump() << stack.AllServerLogs();
        EXPECT_EQ((*entered)["matchId"], 0);
        const auto countdown = client->WaitForEvent("countdown");
        ASSERT_TRUE(countdown) << client->Dump();
        EXPECT_GT((*countdown)["goTime"].get<double>(), 0.0);
        ASSERT_TRUE(client->WaitForText("alive", "2 / 2")) << client->Dump();
    }
    const std::string startLog = stack.AllServerLogs();
    EXPECT_NE(startLog.find("Match 0 startet"), std::string::npos) << startLog;
    EXPECT_EQ(startLog.find("[Bots]"), std::string::npos);

    // Bob walks out: Mia is the last one standing and wins at once.
    mia->Mark();
    bob->Mark();
    bob->Send("return");
    ASSERT_TRUE(WaitForTransition(*bob, false)) << bob->Dump();
    const auto result = mia->WaitForEvent("result", 20s);
    ASSERT_TRUE(result) << mia->Dump() << stack.AllServerLogs();
    // One entry left in the match (1 gold) plus her performance gold (1).
    constexpr int Reward = 2;
    EXPECT_EQ((*result)["won"], true);
    EXPECT_EQ((*result)["goldReward"], Reward);
    EXPECT_EQ((*result)["placement"], 1);
    EXPECT_EQ((*result)["totalPlayers"], 1);
    EXPECT_EQ((*result)["killedBy"], "");
    const int miaGold = (*miaAccount)["gold"].get<int>();
    ASSERT_TRUE(mia->WaitFor(
        [&](const Event& event) { return event.value("event", "") == "gold" && event["gold"] == miaGold + Reward; },
        20s))
        << mia->Dump();
    EXPECT_TRUE(bob->EventsSinceMark("result").empty()) << bob->Dump();
    // The whole server hears who won, the lobby included.
    for (SessionClient* client : {mia.get(), bob.get()})
        EXPECT_TRUE(client->WaitForText("system", "mia won a Deathmatch (1 players)!", 10s)) << client->Dump();

    // The end screen's lobby button takes Mia back; both stand in the lobby again.
    mia->Send("return");
    ASSERT_TRUE(WaitForTransition(*mia, false)) << mia->Dump();
    ASSERT_TRUE(mia->WaitFor(LobbyOf({"mia", "bob"}), 20s));
    EXPECT_EQ(mia->LogoutAndQuit(), 0);
    EXPECT_EQ(bob->LogoutAndQuit(), 0);

    const auto miaAfter = AccountAtNextLogin(stack, "mia");
    const auto bobAfter = AccountAtNextLogin(stack, "bob");
    ASSERT_TRUE(miaAfter && bobAfter) << stack.AllServerLogs();
    EXPECT_EQ((*miaAfter)["wonMatches"], (*miaAccount)["wonMatches"].get<int>() + 1);
    EXPECT_EQ((*miaAfter)["gold"], miaGold + Reward);
    EXPECT_EQ((*bobAfter)["wonMatches"], (*bobAccount)["wonMatches"]);
    EXPECT_EQ((*bobAfter)["gold"], (*bobAccount)["gold"]);
    stack.StopServer();
}

TEST(Match, ALonePlayerGetsThreeBotsAfterWaitingAndLeavingEndsTheMatchWithoutAResult) {
    SessionStack stack({"mia"}, 90);
    ASSERT_TRUE(stack.IsReady());
    ASSERT_TRUE(stack.StartServer());
    auto mia = stack.StartClient("mia");
    const auto account = mia->WaitForEvent("account", 30s);
    ASSERT_TRUE(account) << mia->Dump();
    ASSERT_TRUE(mia->WaitFor(LobbyOf({"mia"}), 20s));

    // Alone in the Team Deathmatch queue: after 15 s a match with three bots.
    mia->Send("ready 1 2");
    const auto entered = WaitForTransition(*mia, true, 60s);
    ASSERT_TRUE(entered) << mia->Dump() << stack.AllServerLogs();
    EXPECT_EQ((*entered)["matchId"], 0);
    ASSERT_TRUE(mia->WaitForText("alive", "4 / 4")) << mia->Dump();
    const std::string log = stack.AllServerLogs();
    EXPECT_NE(log.find("[Bots] 1 Spieler wartet seit 15 s (TeamDeathmatch) \u2013 Match mit 3 Bots."), std::string::npos)
        << log;
    EXPECT_NE(log.find("Match 0 startet"), std::string::npos);

    // Her leaving leaves only bots: the match is reset with no winner.
    mia->Mark();
    mia->Send("return");
    ASSERT_TRUE(WaitForTransition(*mia, false)) << mia->Dump();
    ASSERT_TRUE(mia->WaitFor(LobbyOf({"mia"}), 20s)) << mia->Dump();
    EXPECT_TRUE(mia->EventsSinceMark("result").empty()) << mia->Dump();
    EXPECT_TRUE(mia->EventsSinceMark("system").empty()) << mia->Dump();
    EXPECT_EQ(mia->LogoutAndQuit(), 0);
    // Bots leave quietly: every disconnect the server handled is hers.
    const std::string after = stack.AllServerLogs();
    const std::string disconnect = "[Disconnect] Player disconnected: UserId=";
    const std::string hers = disconnect + std::to_string((*account)["userId"].get<int>());
    for (std::size_t at = after.find(disconnect); at != std::string::npos; at = after.find(disconnect, at + 1))
        EXPECT_EQ(after.substr(at, after.find('\n', at) - at), hers) << after;

    const auto again = AccountAtNextLogin(stack, "mia");
    ASSERT_TRUE(again) << stack.AllServerLogs();
    EXPECT_EQ((*again)["gold"], (*account)["gold"]);
    EXPECT_EQ((*again)["wonMatches"], (*account)["wonMatches"]);
    stack.StopServer();
}

}  // namespace
