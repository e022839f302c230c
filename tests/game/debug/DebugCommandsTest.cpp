/*
 * Types console lines on a client and follows them through the client's own checks, the server
 * command and the backend call, judging the outcome by log lines and by the server's gold and
 * level. Type runs a line and then steps the game, so results can be read straight after it
 * returns. Further tests change the debug key, close the server's gate or call the server
 * component directly to reach refusals that a normal line would not hit. The last one ties the
 * console's existence to the kind of build.
 */
#include "engine/console/DevConsole.hpp"
#include "engine/log/Log.hpp"

#include "game/debug/DebugConsoleManager.hpp"
#include "game/debug/PlayerDebugCommands.hpp"
#include "game/player/PlayerStats.hpp"

#include "tests/game/lobby/LobbyGame.hpp"
#include "tests/support/ScopedEnvironment.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using engine::console::DevConsole;
using engine::log::Level;
using lobbytest::LobbyGame;
using testsupport::ScopedEnvironment;

/// One logged-in player typing into the client's developer console; the server runs the
/// commands against the real backend.
class DebugCommands : public ::testing::Test {
protected:
    // A failed assertion here makes the test framework skip the test body, so the accessors below
    // can count on a connected player.
    void SetUp() override { ASSERT_TRUE(game.ConnectAll()); }

    DevConsole& Console() { return *DevConsole::Find(game.ClientWorld(0)); }
    game::PlayerAccount& ServerAccount() { return *game.OnServer(0).GetObject().Get<game::PlayerAccount>(); }
    game::PlayerStats& ServerStats() { return *game.OnServer(0).GetObject().Get<game::PlayerStats>(); }
    /// Runs the line and lets the command and any backend call finish.
    void Type(const std::string& line) {
        Console().Execute(line);
        // Ten frames pass whatever the outcome, so a refused command gets as long to show an
        // effect as an accepted one.
        game.Step(10);
    }

    LobbyGame game{{"alice"}};
    // Tests that need another key put a second ScopedEnvironment on top of this one after login.
    // The server notices, because the key is looked up when a command runs.
    ScopedEnvironment debugKey{"QUORVANE_DEBUG_KEY", "test-debug-key"};
};

struct LineCase {
    const char* line;
    /// A line of the client or the server; none: nothing but the console's own reply.
    const char* logged;
    Level level;
    // A difference, not a balance, because gold carries over from row to row.
    int goldAdded;
    int level_;
};

TEST_F(DebugCommands, ConsoleLinesReachTheServerOnlyWhenTheClientAcceptsThem) {
    // The row adding 500 has to stay ahead of any other row that adds gold, as its expected text
    // names a new total of 500.
    const LineCase cases[] = {
        {"gold 500", "[DebugGold] Added 500 gold. New gold: 500", Level::Info, 500, 1},
        {"gold -5", "[Debug] Gold amount must be greater than 0.", Level::Error, 0, 1},
        {"gold 0", "[Debug] Gold amount must be greater than 0.", Level::Error, 0, 1},
        {"gold x", "'x' is not a whole number (amount)", Level::Warning, 0, 1},
        {"spawn 3", "Unknown command 'spawn'", Level::Warning, 0, 1},
        {"level 25", "[DebugLevel] Level set to 25", Level::Info, 0, 25},
        {"level -1", "[Debug] Level must be greater than 0.", Level::Error, 0, 1},
    };
    for (const LineCase& testCase : cases) {
        SCOPED_TRACE(testCase.line);
        // The level set by one row would otherwise last into the next: after "level 25", the
        // "level -1" row would find 25 where it expects 1.
        ServerStats().SetLevel(1);
        const int goldBefore = ServerAccount().gold.Get();
        engine::log::CaptureSink log;
        Type(testCase.line);
        EXPECT_TRUE(log.Contains(testCase.level, testCase.logged));
        EXPECT_EQ(ServerAccount().gold.Get() - goldBefore, testCase.goldAdded);
        EXPECT_EQ(ServerStats().Level(), testCase.level_);
        // Derived from the expected effects: 500 gold or level 25 counts as reaching the server,
        // while the refused rows leave 0 and 1. The client's own refusals start with "[Debug]",
        // which does not match "[DebugLevel]".
        const bool reachesServer = testCase.goldAdded > 0 || testCase.level_ > 1;
        EXPECT_EQ(log.Contains("[DebugGold] Sending request") || log.Contains("[DebugLevel]"), reachesServer);
    }
}

TEST_F(DebugCommands, GoldIsRequestedSentAndTakenFromTheBackendReply) {
    engine::log::CaptureSink log;
    Type("gold 500");
    Type("gold 250");
    EXPECT_TRUE(log.Contains(Level::Info, "[Debug] Requested +500 gold."));
    const int userId = ServerAccount().userId.Get();
    EXPECT_TRUE(log.Contains(Level::Info, "[DebugGold] Sending request: userId=" + std::to_string(userId) + ", amount=250"));
    EXPECT_TRUE(log.Contains(Level::Info, "[DebugGold] Added 250 gold. New gold: 750"));
    EXPECT_EQ(ServerAccount().gold.Get(), 750);
    // The server's balance is right already; this waits for the synced value to arrive at the
    // owning client.
    ASSERT_TRUE(game.StepUntil([&] { return game.Own(0).GetObject().Get<game::PlayerAccount>()->gold.Get() == 750; }));
}

TEST_F(DebugCommands, WithoutTheKeyTheServerSendsNothing) {
    // A null value removes the variable until the end of this test, hiding the fixture's key.
    ScopedEnvironment unset{"QUORVANE_DEBUG_KEY", nullptr};
    engine::log::CaptureSink log;
    Type("gold 500");
    EXPECT_TRUE(log.Contains(Level::Error, "[DebugGold] QUORVANE_DEBUG_KEY is not set!"));
    EXPECT_FALSE(log.Contains("[DebugGold] Sending request"));
    EXPECT_EQ(ServerAccount().gold.Get(), 0);
}

TEST_F(DebugCommands, ARefusedBackendCallLogsStatusErrorAndBody) {
    // A key is present, so the request does go out and the refusal comes from the backend as a
    // 403.
    ScopedEnvironment wrong{"QUORVANE_DEBUG_KEY", "not-the-key"};
    engine::log::CaptureSink log;
    Type("gold 500");
    EXPECT_TRUE(log.Contains(Level::Error, "[DebugGold] HTTP error: 403"));
    EXPECT_TRUE(log.Contains(Level::Error, "Debug key required."));
    EXPECT_EQ(ServerAccount().gold.Get(), 0);
}

TEST_F(DebugCommands, AServerOutsideTheDevelopmentEnvironmentRefusesBothWithTheSender) {
    game::PlayerDebugCommands::RefuseInWorld(game.ServerWorld());
    const int connectionId = game.OnServer(0).ConnectionToClient()->ConnectionId();
    engine::log::CaptureSink log;
    Type("gold 500");
    Type("level 30");
    // The German text says that the command was refused and is allowed only in the editor. The
    // connection id identifies the sender.
    EXPECT_TRUE(log.Contains(Level::Warning, "[Debug] gold abgelehnt (nur im Editor erlaubt). conn=connection(" +
                                                 std::to_string(connectionId) + ")"));
    EXPECT_TRUE(log.Contains(Level::Warning, "[Debug] level abgelehnt (nur im Editor erlaubt)."));
    EXPECT_FALSE(log.Contains("[DebugGold] Sending request"));
    EXPECT_EQ(ServerAccount().gold.Get(), 0);
    EXPECT_EQ(ServerStats().Level(), 1);
}

TEST_F(DebugCommands, TheGateIsAskedBeforeTheAmountAndTheLevelIsChecked) {
    game::PlayerDebugCommands& onServer = *game.OnServer(0).GetObject().Get<game::PlayerDebugCommands>();
    engine::log::CaptureSink log;
    // Called on the server's component, past the client's check, because a typed "level 0" would
    // never get this far.
    onServer.CmdDebugSetLevel(0);
    EXPECT_TRUE(log.Contains(Level::Warning, "[DebugLevel] Invalid level: 0"));
    game::PlayerDebugCommands::RefuseInWorld(game.ServerWorld());
    // Both the gate and the amount would refuse this call; the gate's message shows that it is
    // asked first.
    onServer.CmdDebugAddGold(-5);
    EXPECT_TRUE(log.Contains(Level::Warning, "[Debug] gold abgelehnt"));
}

TEST_F(DebugCommands, WithoutALocalPlayerNothingIsSent) {
    // The server's World has a manager but no local player. The amounts are valid, so the missing
    // player is the reason for both refusals.
    game::DebugConsoleManager& manager = *game.ServerWorld().FindFirst<game::DebugConsoleManager>();
    engine::log::CaptureSink log;
    manager.AddGold(5);
    manager.SetLevel(5);
    EXPECT_EQ(log.Count("[Debug] Local player not found."), 2);
}

TEST_F(DebugCommands, TheConsoleStaysInDevelopmentBuildsOnly) {
    const bool kept = engine::AppInfo::IsDevelopmentEnvironment || engine::AppInfo::IsDevelopmentBuild;
    ASSERT_EQ(DevConsole::Find(game.ClientWorld(0)) != nullptr, kept);
    // Console() dereferences the result of Find, so the checks below must not run where no console
    // is kept.
    if (!kept) return;
    ASSERT_NE(Console().FindCommand("gold"), nullptr);
    EXPECT_EQ(Console().FindCommand("gold")->description, "Adds gold to the local player's account. Usage: gold 500");
    EXPECT_EQ(Console().FindCommand("level")->description, "Sets the local player's level. Usage: level 25");
}

}  // namespace
