// The client's login session against the real programs: reconnect after the server stops or
// dies, a chosen logout, a server that is down at login, and two players forming a duo.
#include "engine/json/Json.hpp"

#include "tests/e2e/LoopbackStack.hpp"
#include "tests/e2e/Process.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using e2e::Process;
using Event = engine::json::Value;
using Clock = std::chrono::steady_clock;

constexpr const char* Password = "e2e session password";

/// One scripted client in session mode: its events as they arrive, and its command file.
class SessionClient {
public:
    SessionClient(const std::string& folder, const std::string& name, const std::vector<std::string>& common)
        : commandsPath(folder + "/commands-" + name + ".txt") {
        std::ofstream(commandsPath).flush();
        std::vector<std::string> arguments{"--name",     name,         "--commands",
                                           commandsPath, "--log-file", folder + "/client-" + name + ".log"};
        arguments.insert(arguments.end(), common.begin(), common.end());
        process = std::make_unique<Process>(e2e::BinDir() + "/quorvane-scripted-client", arguments,
                                            Process::Environment{{"QUORVANE_PASSWORD", Password}},
                                            folder + "/client-" + name + ".err");
    }

    void Send(const std::string& command) { std::ofstream(commandsPath, std::ios::app) << command << '\n'; }

    /// From now on, waits look only at events that arrive later.
    void Mark() { mark = events.size(); }

    /// The first event since the mark that satisfies `matches`, reading more until the deadline.
    std::optional<Event> WaitFor(const std::function<bool(const Event&)>& matches, std::chrono::seconds timeout) {
        for (std::size_t i = mark; i < events.size(); ++i) {
            if (matches(events[i])) return events[i];
        }
        const auto deadline = Clock::now() + timeout;
        while (Clock::now() < deadline) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            const auto line = process->ReadLine(std::max(left, 1ms));
            if (!line) continue;
            engine::json::ParsedText parsed = engine::json::Parse(*line);
            if (!parsed.error.empty() || !parsed.value.is_object()) continue;
            events.push_back(parsed.value);
            if (matches(parsed.value)) return parsed.value;
        }
        return std::nullopt;
    }

    std::optional<Event> WaitForEvent(const std::string& kind, std::chrono::seconds timeout = 20s) {
        return WaitFor([&](const Event& event) { return event.value("event", "") == kind; }, timeout);
    }

    std::optional<Event> WaitForText(const std::string& kind, const std::string& text,
                                     std::chrono::seconds timeout = 20s) {
        return WaitFor(
            [&](const Event& event) { return event.value("event", "") == kind && event.value("text", "") == text; },
            timeout);
    }

    /// The messages shown on the login screen so far, in order.
    [[nodiscard]] std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const Event& event : events) {
            if (event.value("event", "") == "message") texts.push_back(event.value("text", ""));
        }
        return texts;
    }

    /// Every event so far, one a line (for failure output).
    [[nodiscard]] std::string Dump() const {
        std::string text;
        for (const Event& event : events) text += engine::json::Dump(event) + "\n";
        return text;
    }

    /// Asks for the session state and waits for the answer.
    std::optional<Event> State() {
        Send("state");
        return WaitForEvent("state", 10s);
    }

    int Quit() {
        Send("quit");
        WaitForEvent("exit", 10s);
        return process->Terminate();
    }

    std::vector<Event> events;

private:
    std::size_t mark = 0;
    std::string commandsPath;
    std::unique_ptr<Process> process;
};

/// The backend (with its session expiry), a key file, the headless server and session clients.
class SessionStack {
public:
    SessionStack(const std::vector<std::string>& names, int sessionExpirySeconds)
        : stack(names, Password, {.sessionExpirySeconds = sessionExpirySeconds}),
          port(e2e::FreeUdpPort()),
          hasKeyFile(stack.MakeKeyFile()) {}

    [[nodiscard]] bool IsReady() const { return stack.IsBackendUp() && hasKeyFile; }
    [[nodiscard]] std::string AllServerLogs() const { return stack.AllServerLogs(); }

    /// Starts the headless server (again) on the stack's port; waits until it runs.
    bool StartServer() { return stack.StartServer(stack.KeyFile(), port); }

    /// SIGTERM: the server quits its own way.
    int StopServer() { return stack.Server()->Terminate(); }

    /// SIGKILL: nothing of the server's own shutdown runs.
    void KillServer() {
        ::kill(stack.Server()->Pid(), SIGKILL);
        while (!stack.Server()->HasExited()) stack.Server()->ReadLine(100ms);
    }

    std::unique_ptr<SessionClient> StartClient(const std::string& name) {
        return std::make_unique<SessionClient>(
            stack.Folder(), name,
            std::vector<std::string>{"--server", "127.0.0.1", "--port", std::to_string(port), "--backend",
                                     stack.BackendUrl(), "--fingerprint", stack.Fingerprint()});
    }

private:
    e2e::LoopbackStack stack;
    int port;
    bool hasKeyFile;
};

/// A lobby list in which the client's own account name has arrived.
std::function<bool(const Event&)> IsListedAs(const std::string& name) {
    return [name](const Event& event) {
        if (event.value("event", "") != "lobby") return false;
        for (const Event& row : event["players"]) {
            if (row.value("name", "") == name) return true;
        }
        return false;
    };
}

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
    client->Mark();
    ASSERT_TRUE(stack.StartServer());
    const auto second = client->WaitForEvent("spawned", 60s);
    ASSERT_TRUE(second) << client->Dump() << stack.AllServerLogs();
    const auto state = client->State();
    ASSERT_TRUE(state);
    EXPECT_TRUE((*state)["connected"].get<bool>());
    EXPECT_FALSE((*state)["reconnecting"].get<bool>());
    EXPECT_TRUE((*state)["heartbeat"].get<bool>());
    const std::vector<std::string> messages = client->Messages();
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
    ASSERT_TRUE(stack.StartServer());
    client->Mark();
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
    ASSERT_TRUE(client->WaitForEvent("disconnected"));
    ASSERT_TRUE(client->WaitForEvent("showLogin"));
    client->Mark();
    // Longer than the first reconnect wait (2 s): no try may start.
    const auto later =
        client->WaitFor([](const Event& event) { return IsReconnectCount(event.value("text", "")); }, 4s);
    EXPECT_FALSE(later);
    const auto state = client->State();
    ASSERT_TRUE(state);
    EXPECT_FALSE((*state)["connected"].get<bool>());
    EXPECT_FALSE((*state)["reconnecting"].get<bool>());
    EXPECT_FALSE((*state)["heartbeat"].get<bool>());
    EXPECT_FALSE((*state)["hasPassword"].get<bool>());
    EXPECT_EQ(client->Quit(), 0);
    stack.StopServer();
    EXPECT_NE(stack.AllServerLogs().find("[ForceLogout] User 1 erfolgreich ausgeloggt."), std::string::npos);
}

TEST(Session, ServerDownAtLoginIsReportedOnceForTheTransportErrorAndTheDisconnect) {
    SessionStack stack({"mia"}, 90);
    ASSERT_TRUE(stack.IsReady());
    auto client = stack.StartClient("mia");
    ASSERT_TRUE(client->WaitForEvent("login"));
    ASSERT_TRUE(client->WaitForText("message", "Server is offline.", 60s));
    client->Mark();
    const auto more = client->WaitFor([](const Event& event) { return event.value("event", "") == "message"; }, 3s);
    EXPECT_FALSE(more);
    const std::vector<std::string> messages = client->Messages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "Server is offline."), 1);
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(), IsReconnectCount), 0);
    EXPECT_EQ(client->Quit(), 0);
}

/// The row of `name` in the client's latest lobby list, if it is there.
std::optional<Event> RowOf(const Event& lobby, const std::string& name) {
    for (const Event& row : lobby["players"]) {
        if (row.value("name", "") == name) return row;
    }
    return std::nullopt;
}

std::function<bool(const Event&)> LobbyWhere(const std::string& name, const std::function<bool(const Event&)>& test) {
    return [name, test](const Event& event) {
        if (event.value("event", "") != "lobby") return false;
        const auto row = RowOf(event, name);
        return row && test(*row);
    };
}

TEST(Session, TwoPlayersSeeEachOtherReadyAndModeAndFormAndLeaveADuo) {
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

    bob->Mark();
    mia->Send("ready 1 1");
    ASSERT_TRUE(bob->WaitFor(
        LobbyWhere("mia", [](const Event& row) { return row["ready"] == true && row["mode"] == 1; }), 10s));
    mia->Mark();
    bob->Send("mode 2");
    ASSERT_TRUE(mia->WaitFor(
        LobbyWhere("bob", [](const Event& row) { return row["mode"] == 2 && row["ready"] == false; }), 10s));

    mia->Send("invite bob");
    ASSERT_TRUE(mia->WaitForText("toast", "Duo invite sent to bob.", 10s));
    ASSERT_TRUE(bob->WaitForText("invite", "mia invites you to a duo", 10s));
    bob->Send("accept");
    ASSERT_TRUE(bob->WaitForText("toast", "You are now a duo with mia!", 10s));
    ASSERT_TRUE(mia->WaitForText("toast", "You are now a duo with bob!", 10s));
    // Both unready, bob on mia's mode, both rows marked as a duo.
    ASSERT_TRUE(mia->WaitFor(LobbyWhere("bob",
                                        [](const Event& row) {
                                            return row["partner"] == true && row["ready"] == false && row["mode"] == 1;
                                        }),
                             10s));
    ASSERT_TRUE(bob->WaitFor(
        LobbyWhere("mia", [](const Event& row) { return row["partner"] == true && row["ready"] == false; }), 10s));

    mia->Mark();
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
    for (int attempt = 0; attempt < 600; ++attempt) {
        viewer.Mark();
        viewer.Send("where " + name);
        const auto answer = viewer.WaitForEvent("where", 10s);
        if (!answer || (*answer)["found"] != true) return std::nullopt;
        const bool isSame = previous && std::abs((*answer)["x"].get<double>() - (*previous)["x"].get<double>()) < 1e-4 &&
                            std::abs((*answer)["y"].get<double>() - (*previous)["y"].get<double>()) < 1e-4;
        if (!isSame) standingSince = Clock::now();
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
    const auto start = SettledWhere(*bob, "mia");
    ASSERT_TRUE(start) << bob->Dump();

    // Each walk: once the walker stands again, the other client sees it where it sees itself.
    struct Walk {
        const char* command;
        double minDx;
        double maxDx;
        bool isFacingRight;
    };
    Event before = *start;
    for (const Walk& walk : {Walk{"walk 1 0 0.4", 0.3, 10.0, true}, Walk{"walk -1 0 0.2", -10.0, -0.1, false}}) {
        SCOPED_TRACE(walk.command);
        mia->Mark();
        mia->Send(walk.command);
        ASSERT_TRUE(mia->WaitForEvent("walked", 10s)) << mia->Dump();
        const auto own = SettledWhere(*mia, "mia");
        const auto seen = SettledWhere(*bob, "mia");
        ASSERT_TRUE(own && seen) << mia->Dump() << bob->Dump();
        const double dx = (*seen)["x"].get<double>() - before["x"].get<double>();
        EXPECT_GT(dx, walk.minDx);
        EXPECT_LT(dx, walk.maxDx);
        EXPECT_NEAR((*seen)["y"].get<double>(), before["y"].get<double>(), 0.05);
        EXPECT_NEAR((*seen)["x"].get<double>(), (*own)["x"].get<double>(), 1.0 / 32.0);
        EXPECT_EQ((*seen)["facingRight"], walk.isFacingRight);
        EXPECT_EQ((*own)["facingRight"], walk.isFacingRight);
        before = *seen;
    }
    EXPECT_EQ(mia->Quit(), 0);
    EXPECT_EQ(bob->Quit(), 0);
}

}  // namespace
