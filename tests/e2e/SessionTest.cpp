// The client's login session against the real programs: reconnect after the server stops or
// dies, a chosen logout, a server that is down at login, and two players forming a duo.
#include "engine/json/Json.hpp"

#include "tests/e2e/SessionClient.hpp"
#include "tests/e2e/SessionStack.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using e2e::IsListedAs;
using e2e::LobbyWhere;
using e2e::RowOf;
using e2e::SessionClient;
using e2e::SessionStack;
using Event = engine::json::Value;
using Clock = std::chrono::steady_clock;

// Searching backwards from position 0 can match only at the very start, so this is a prefix test
// that accepts "(1/6)" and "(2/6)" alike.
bool IsReconnectCount(const std::string& text) { return text.rfind("Connection lost. Reconnecting... (", 0) == 0; }

TEST(Session, ServerStoppedAndStartedAgainIsReconnectedToAndLoggedInAgain) {
    SessionStack stack({"mia"}, 90);
    ASSERT_TRUE(stack.IsReady());
    ASSERT_TRUE(stack.StartServer());
    auto client = stack.StartClient("mia");
    ASSERT_TRUE(client->WaitFor(IsListedAs("mia"), 20s));

    // Its quit logs everyone out of the backend, so the re-login is let in at once.
    EXPECT_EQ(stack.StopServer(), 0);
    ASSERT_TRUE(client->WaitForEvent("disconnected"));
    ASSERT_TRUE(client->WaitForText("message", "Connection lost. Reconnecting... (1/6)"));
    EXPECT_NE(stack.AllServerLogs().find("[Shutdown] User 1 beim Backend ausgeloggt."), std::string::npos);
    // Back only after the first try has logged in at the backend and given up on the server.
    ASSERT_TRUE(client->WaitForText("message", "Connection lost. Reconnecting... (2/6)", 60s)) << client->Dump();
    // The waits above have read everything up to the second try, so a spawned event of the first
    // login lies before this mark and the next one found belongs to the reconnect.
    client->Mark();
    ASSERT_TRUE(stack.StartServer());
    const auto second = client->WaitForEvent("spawned", 60s);
    ASSERT_TRUE(second) << client->Dump() << stack.AllServerLogs();
    const auto state = client->State();
    ASSERT_TRUE(state);
    EXPECT_TRUE((*state)["connected"].get<bool>());
    EXPECT_FALSE((*state)["reconnecting"].get<bool>());
    EXPECT_TRUE((*state)["heartbeat"].get<bool>());
    // Messages ignores the mark, so the counts below cover the client's whole run, including the
    // time without a server.
    const std::vector<std::string> messages = client->Messages();
    // The client must neither have given up nor have been turned away as still logged in.
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "Connection lost. Please log in again."), 0);
    EXPECT_EQ(std::count(messages.begin(), messages.end(),
                         "This account is still logged in.\nPlease try again in a few minutes."),
              0);
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(), IsReconnectCount) > 0, true);
    EXPECT_EQ(client->Quit(), 0);
}

TEST(Session, HardKilledServerIsReconnectedToOnceTheBackendSessionHasRunOut) {
    // The session runs out (20 s) before the client notices the silent server (30 s time-out).
    SessionStack stack({"mia"}, 20);
    ASSERT_TRUE(stack.IsReady());
    ASSERT_TRUE(stack.StartServer());
    auto client = stack.StartClient("mia");
    ASSERT_TRUE(client->WaitFor(IsListedAs("mia"), 20s));

    stack.KillServer();
    // The new server takes the same port at once, while the client has yet to notice that the old
    // one is gone.
    ASSERT_TRUE(stack.StartServer());
    client->Mark();
    // The 60 s leave room for the 30 s the client needs to notice the silence.
    ASSERT_TRUE(client->WaitForText("message", "Connection lost. Reconnecting... (1/6)", 60s)) << client->Dump();
    ASSERT_TRUE(client->WaitForEvent("spawned", 60s)) << client->Dump();
    const auto state = client->State();
    ASSERT_TRUE(state);
    EXPECT_TRUE((*state)["connected"].get<bool>());
    EXPECT_FALSE((*state)["reconnecting"].get<bool>());
    const std::vector<std::string> messages = client->Messages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "Connection lost. Please log in again."), 0);
    EXPECT_EQ(client->Quit(), 0);
}

TEST(Session, ChosenLogoutEndsTheSessionAndNeverReconnects) {
    SessionStack stack({"mia"}, 90);
    ASSERT_TRUE(stack.IsReady());
    ASSERT_TRUE(stack.StartServer());
    auto client = stack.StartClient("mia");
    ASSERT_TRUE(client->WaitFor(IsListedAs("mia"), 20s));
    client->Send("logout");
    // Both waits search from the same mark, so the two events may arrive in either order.
    ASSERT_TRUE(client->WaitForEvent("disconnected"));
    ASSERT_TRUE(client->WaitForEvent("showLogin"));
    client->Mark();
    // Longer than the first reconnect wait (2 s): no try may start.
    const auto later =
        client->WaitFor([](const Event& event) { return IsReconnectCount(event.value("text", "")); }, 4s);
    // Success here means that the wait ran its full 4 s without a match.
    EXPECT_FALSE(later);
    const auto state = client->State();
    ASSERT_TRUE(state);
    EXPECT_FALSE((*state)["connected"].get<bool>());
    EXPECT_FALSE((*state)["reconnecting"].get<bool>());
    EXPECT_FALSE((*state)["heartbeat"].get<bool>());
    EXPECT_FALSE((*state)["hasPassword"].get<bool>());
    EXPECT_EQ(client->Quit(), 0);
    // The logs are read after the server has ended, when it can add nothing more.
    stack.StopServer();
    EXPECT_NE(stack.AllServerLogs().find("[ForceLogout] User 1 erfolgreich ausgeloggt."), std::string::npos);
}

TEST(Session, ServerDownAtLoginIsReportedOnceForTheTransportErrorAndTheDisconnect) {
    SessionStack stack({"mia"}, 90);
    ASSERT_TRUE(stack.IsReady());
    // No server was started, so the backend answers the login but nothing listens on the game
    // port.
    auto client = stack.StartClient("mia");
    ASSERT_TRUE(client->WaitForEvent("login"));
    ASSERT_TRUE(client->WaitForText("message", "Server is offline.", 60s));
    // The one expected message now lies before the mark; a second one, from the disconnect, would
    // be found by the next wait.
    client->Mark();
    const auto more = client->WaitFor([](const Event& event) { return event.value("event", "") == "message"; }, 3s);
    EXPECT_FALSE(more);
    const std::vector<std::string> messages = client->Messages();
    // Counting over the whole run also catches a double that arrived before the mark.
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "Server is offline."), 1);
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(), IsReconnectCount), 0);
    EXPECT_EQ(client->Quit(), 0);
}

TEST(Session, TwoPlayersSeeEachOtherReadyAndModeAndFormAndLeaveADuo) {
    SessionStack stack({"mia", "bob"}, 90);
    ASSERT_TRUE(stack.IsReady());
    ASSERT_TRUE(stack.StartServer());
    auto mia = stack.StartClient("mia");
    auto bob = stack.StartClient("bob");
    // The kind is tested first, so "players" is looked up only in lobby events. A client's early
    // list with just its own row does not pass.
    const auto bothListed = [](const Event& event) {
        return event.value("event", "") == "lobby" && event["players"].size() == 2 && RowOf(event, "mia") &&
               RowOf(event, "bob");
    };
    ASSERT_TRUE(mia->WaitFor(bothListed, 20s));
    ASSERT_TRUE(bob->WaitFor(bothListed, 20s));

    // The mark is set on the client that will receive the update, and before the other one sends,
    // so the update cannot fall in front of it.
    bob->Mark();
    mia->Send("ready 1 1");
    ASSERT_TRUE(bob->WaitFor(
        LobbyWhere("mia", [](const Event& row) { return row["ready"] == true && row["mode"] == 1; }), 10s));
    mia->Mark();
    bob->Send("mode 2");
    // Changing the mode alone must not make bob ready.
    ASSERT_TRUE(mia->WaitFor(
        LobbyWhere("bob", [](const Event& row) { return row["mode"] == 2 && row["ready"] == false; }), 10s));

    mia->Send("invite bob");
    ASSERT_TRUE(mia->WaitForText("toast", "Duo invite sent to bob.", 10s));
    // bob has to hold the invitation before he can accept it, so this wait must stay ahead of the
    // accept command.
    ASSERT_TRUE(bob->WaitForText("invite", "mia invites you to a duo", 10s));
    bob->Send("accept");
    ASSERT_TRUE(bob->WaitForText("toast", "You are now a duo with mia!", 10s));
    ASSERT_TRUE(mia->WaitForText("toast", "You are now a duo with bob!", 10s));
    // Both unready, bob on mia's mode, both rows marked as a duo.
    ASSERT_TRUE(mia->WaitFor(LobbyWhere("bob",
                                        [](const Event& row) {
                                            // bob chose mode 2 above, so mode 1 here shows that
                                            // the duo moved him to mia's mode.
                                            return row["partner"] == true && row["ready"] == false && row["mode"] == 1;
                                        }),
                             10s));
    // mia was ready before the invitation, so the false value shows that forming the duo took it
    // back.
    ASSERT_TRUE(bob->WaitFor(
        LobbyWhere("mia", [](const Event& row) { return row["partner"] == true && row["ready"] == false; }), 10s));

    mia->Mark();
    // Lists from before the duo can also show mia without a partner. Without this mark the last
    // lobby wait could match one of those and prove nothing about leaving.
    bob->Mark();
    mia->Send("leave");
    ASSERT_TRUE(mia->WaitForText("toast", "You left the duo.", 10s));
    ASSERT_TRUE(bob->WaitForText("toast", "mia left the duo.", 10s));
    ASSERT_TRUE(bob->WaitFor(LobbyWhere("mia", [](const Event& row) { return row["partner"] == false; }), 10s));
    EXPECT_EQ(mia->Quit(), 0);
    EXPECT_EQ(bob->Quit(), 0);
}

/// Asks the client where it sees that player until its answer has stood for longer than the
/// server takes between two full rounds of positions (a lost last difference is repaired by the
/// next one); the last answer.
std::optional<Event> SettledWhere(SessionClient& viewer, const std::string& name) {
    constexpr auto LongerThanAKeyframeInterval = 1200ms;
    std::optional<Event> previous;
    auto standingSince = Clock::now();
    // The limit ends the search for a player that never comes to rest; the result is then none.
    for (int attempt = 0; attempt < 600; ++attempt) {
        // Each question needs its own mark, or the wait would return the answer to an earlier one.
        viewer.Mark();
        viewer.Send("where " + name);
        const auto answer = viewer.WaitForEvent("where", 10s);
        // A missing answer or an unknown player ends the search at once, without another try.
        if (!answer || (*answer)["found"] != true) return std::nullopt;
        // Compared with the answer just before: x going from 5.0 to 5.00005 counts as standing, to
        // 5.001 as moving. The first answer has nothing to compare with and counts as moved.
        const bool isSame = previous &&
                            std::abs((*answer)["x"].get<double>() - (*previous)["x"].get<double>()) < 1e-4 &&
                            std::abs((*answer)["y"].get<double>() - (*previous)["y"].get<double>()) < 1e-4;
        if (!isSame) standingSince = Clock::now();
        // If the last change was seen at 0 ms, an equal answer at 600 ms asks again and one at
        // 1250 ms is returned.
        if (isSame && Clock::now() - standingSince > LongerThanAKeyframeInterval) return answer;
        previous = answer;
    }
    return std::nullopt;
}

TEST(Session, AWalkMovesThePlayerAndTurnsItAsTheOtherClientSeesIt) {
    SessionStack stack({"mia", "bob"}, 90);
    ASSERT_TRUE(stack.IsReady());
    ASSERT_TRUE(stack.StartServer());
    auto mia = stack.StartClient("mia");
    auto bob = stack.StartClient("bob");
    const auto bothListed = [](const Event& event) {
        return event.value("event", "") == "lobby" && event["players"].size() == 2 && RowOf(event, "mia") &&
               RowOf(event, "bob");
    };
    ASSERT_TRUE(mia->WaitFor(bothListed, 20s));
    ASSERT_TRUE(bob->WaitFor(bothListed, 20s));
    // Waiting until mia stands in bob's view keeps movement from before the walks out of the first
    // distance.
    const auto start = SettledWhere(*bob, "mia");
    ASSERT_TRUE(start) << bob->Dump();

    // Each walk: once the walker stands again, the other client sees it where it sees itself.
    struct Walk {
        const char* command;
        // Both limits are exclusive and apply to the signed change in x, so a walk to the left has
        // two negative ones.
        double minDx;
        double maxDx;
        bool isFacingRight;
    };
    // Moves along with the loop: each walk is measured from where bob saw the previous one end.
    Event before = *start;
    // The limits are wide and check direction and a real movement, not speed. From x = 5, being
    // seen at 6.6 gives 1.6 and passes the first walk; going on to 5.8 gives -0.8 and passes the
    // second.
    for (const Walk& walk : {Walk{"walk 1 0 0.4", 0.3, 10.0, true}, Walk{"walk -1 0 0.2", -10.0, -0.1, false}}) {
        SCOPED_TRACE(walk.command);
        // Without it, the second round would accept the walked event of the first.
        mia->Mark();
        mia->Send(walk.command);
        ASSERT_TRUE(mia->WaitForEvent("walked", 10s)) << mia->Dump();
        // mia's own view settles first, so bob's is then compared with a position that no longer
        // changes.
        const auto own = SettledWhere(*mia, "mia");
        const auto seen = SettledWhere(*bob, "mia");
        ASSERT_TRUE(own && seen) << mia->Dump() << bob->Dump();
        const double dx = (*seen)["x"].get<double>() - before["x"].get<double>();
        EXPECT_GT(dx, walk.minDx);
        EXPECT_LT(dx, walk.maxDx);
        EXPECT_NEAR((*seen)["y"].get<double>(), before["y"].get<double>(), 0.05);
        // The two views may differ by less than about 0.031: with mia at 6.60 by her own account,
        // 6.62 passes and 6.64 fails.
        EXPECT_NEAR((*seen)["x"].get<double>(), (*own)["x"].get<double>(), 1.0 / 32.0);
        EXPECT_EQ((*seen)["facingRight"], walk.isFacingRight);
        EXPECT_EQ((*own)["facingRight"], walk.isFacingRight);
        before = *seen;
    }
    EXPECT_EQ(mia->Quit(), 0);
    EXPECT_EQ(bob->Quit(), 0);
}

}  // namespace
