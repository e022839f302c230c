// A whole match at real speed between the real programs over encrypted UDP: a lone player readies,
// the bots fill his Deathmatch, the match counts down and plays out with its events and the bots'
// fights until his client shows his result; he returns and the server has logged every stage.
#include "engine/json/Json.hpp"

#include "tests/e2e/SessionClient.hpp"
#include "tests/e2e/SessionStack.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::chrono_literals;
using e2e::LobbyOf;
using e2e::SessionStack;
using Event = engine::json::Value;

TEST(WholeMatch, ALonePlayerPlaysAgainstTheBotsToHisResultAtRealSpeed) {
    SessionStack stack({"mia"}, 600);
    ASSERT_TRUE(stack.IsReady());
    ASSERT_TRUE(stack.StartServer());
    auto mia = stack.StartClient("mia");
    ASSERT_TRUE(mia->WaitForEvent("account", 30s)) << mia->Dump();
    ASSERT_TRUE(mia->WaitFor(LobbyOf({"mia"}), 20s));

    mia->Send("ready 1 1");
    const auto entered = mia->WaitFor(
        [](const Event& event) { return event.value("event", "") == "transition" && event["inMatch"] == true; }, 60s);
    ASSERT_TRUE(entered) << mia->Dump() << stack.AllServerLogs();
    EXPECT_EQ((*entered)["matchId"], 0);
    ASSERT_TRUE(mia->WaitForEvent("countdown", 30s)) << mia->Dump();
    ASSERT_TRUE(mia->WaitForText("alive", "4 / 4")) << mia->Dump();

    // She stands where she was put; the bots, the monsters, the events and in the end the zone
    // decide her match. The zone has closed 150 s after the go.
    const auto result = mia->WaitForEvent("result", 240s);
    ASSERT_TRUE(result) << mia->Dump() << stack.AllServerLogs();
    EXPECT_EQ((*result)["totalPlayers"], 4);
    EXPECT_GE((*result)["placement"].get<int>(), 1);
    EXPECT_LE((*result)["placement"].get<int>(), 4);
    if ((*result)["won"] == false) {
        EXPECT_NE((*result)["killedBy"], "") << "a lost match names what beat her";
    }

    const std::string log = stack.AllServerLogs();
    for (const char* stage : {"[Bots] 1 Spieler wartet seit 15 s (Deathmatch) \u2013 Match mit 3 Bots.",
                              "Match 0 startet", "Match 0 Events: ", ": Team "}) {
        EXPECT_NE(log.find(stage), std::string::npos) << stage << "\n" << log;
    }
    EXPECT_EQ(log.find(" ERROR "), std::string::npos) << log;

    mia->Send("return");
    ASSERT_TRUE(mia->WaitFor(
        [](const Event& event) { return event.value("event", "") == "transition" && event["inMatch"] == false; }, 30s))
        << mia->Dump();
    ASSERT_TRUE(mia->WaitFor(LobbyOf({"mia"}), 20s)) << mia->Dump();
    EXPECT_EQ(mia->LogoutAndQuit(), 0);
    stack.StopServer();
}

}  // namespace
