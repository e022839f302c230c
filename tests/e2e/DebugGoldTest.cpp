/*
 * Checks the debug gold console command across the running programs: a scripted client passes it
 * to the game server, which asks the backend to add the gold. ConsoleClient appends commands to a
 * file the client reads and follows the JSON events the client prints, while log files show what
 * happened in between. The backend and the key file must be ready before the server starts, and
 * the server before a client. The final balance is taken from a fresh login, so it comes from the
 * backend and not from the first client's memory.
 */
#include "engine/json/Json.hpp"

#include "tests/e2e/LoopbackStack.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>

namespace {

using namespace std::chrono_literals;
using e2e::LoopbackStack;
using e2e::Process;
using Event = engine::json::Value;
using Clock = std::chrono::steady_clock;

constexpr const char* Password = "e2e debug password";
// The backend gets this key in both tests, the game server only in the first. That difference
// decides whether the gold arrives.
constexpr const char* DebugKey = "e2e-debug-key";

/// A scripted client that reads its commands from a file in the stack's folder.
class ConsoleClient {
public:
    // Creates the command file empty before the process starts, so the client finds it. Opening it
    // this way also cuts off the commands of an earlier client with the same name, which
    // GoldAtNextLogin relies on.
    ConsoleClient(LoopbackStack& stack, const std::string& name, int port)
        : commandsPath(stack.Folder() + "/commands-" + name + ".txt"), logPath(stack.Folder() + "/client-" + name + ".log") {
        std::ofstream(commandsPath).flush();
        process = std::make_unique<Process>(
            e2e::BinDir() + "/quorvane-scripted-client",
            std::vector<std::string>{"--name", name, "--server", "127.0.0.1", "--port", std::to_string(port),
                                     "--backend", stack.BackendUrl(), "--commands", commandsPath, "--log-file", logPath},
            Process::Environment{{"QUORVANE_PASSWORD", Password}}, stack.Folder() + "/client-" + name + ".err");
    }

    // The stream lives for this statement only, so the line is written out and the file closed
    // before Send returns.
    void Send(const std::string& command) { std::ofstream(commandsPath, std::ios::app) << command << '\n'; }

    /// The next event of that kind, reading on until `timeout`.
    std::optional<Event> WaitFor(const std::string& kind, std::chrono::seconds timeout = 30s) {
        // Events of other kinds met on the way are read and dropped. Waits therefore have to
        // follow the order in which the events arrive.
        return ReadUntil([&](const Event& event) { return event.value("event", "") == kind; }, timeout);
    }

    /// Reads events until the file at `path` holds `text`; false at the deadline.
    bool WaitForLog(const std::string& path, const std::string& text, std::chrono::seconds timeout = 30s) {
        const auto contains = [&] { return e2e::ReadFile(path).find(text) != std::string::npos; };
        if (contains()) return true;
        // The check is passed twice: as the match it runs for each event, as `orElse` it also runs
        // while the client prints nothing. Events read here are gone for later waits.
        ReadUntil([&](const Event&) { return contains(); }, timeout, contains);
        return contains();
    }

    [[nodiscard]] const std::string& LogPath() const { return logPath; }

    // Logs out before quitting and waits for each step to show. The waits are not checked; a
    // missing event only costs its timeout, and the exit code from Terminate is what callers
    // compare.
    int Quit() {
        Send("logout");
        WaitFor("showLogin", 20s);
        Send("quit");
        WaitFor("exit", 10s);
        return process->Terminate();
    }

private:
    // Returns the first matching event, or nothing both at the deadline and when `orElse` holds.
    // WaitForLog therefore ignores the result and checks the file once more.
    std::optional<Event> ReadUntil(const std::function<bool(const Event&)>& matches, std::chrono::seconds timeout,
                                   const std::function<bool()>& orElse = {}) {
        const auto deadline = Clock::now() + timeout;
        while (Clock::now() < deadline) {
            if (orElse && orElse()) return std::nullopt;
            // Short reads let the loop look at the deadline and `orElse` even when the client is
            // silent.
            const auto line = process->ReadLine(200ms);
            if (!line) continue;
            engine::json::ParsedText parsed = engine::json::Parse(*line);
            if (!parsed.error.empty() || !parsed.value.is_object()) continue;
            if (matches(parsed.value)) return parsed.value;
        }
        return std::nullopt;
    }

    std::string commandsPath;
    std::string logPath;
    std::unique_ptr<Process> process;
};

/// The gold the backend holds for the account, as its next login reports it.
std::optional<int> GoldAtNextLogin(LoopbackStack& stack, const std::string& name, int port) {
    // The earlier client must have quit by now. This one quits before its result is examined, so
    // it is shut down even if no login event came.
    ConsoleClient again(stack, name, port);
    const std::optional<Event> login = again.WaitFor("login");
    again.Quit();
    if (!login) return std::nullopt;
    return (*login)["gold"].get<int>();
}

TEST(EndToEndDebugGold, TheConsoleLineRaisesTheBackendGoldThroughTheServer) {
    LoopbackStack stack({"mia"}, Password, {.debugKey = DebugKey, .serverDebugKey = DebugKey});
    ASSERT_TRUE(stack.IsBackendUp());
    ASSERT_TRUE(stack.MakeKeyFile());
    const int port = e2e::FreeUdpPort();
    ASSERT_TRUE(stack.StartServer(stack.KeyFile(), port));
    int goldBefore = 0;
    {
        // The block ends the first client's life before the next login, while `goldBefore`
        // outlives it for the last comparison.
        ConsoleClient mia(stack, "mia", port);
        const std::optional<Event> account = mia.WaitFor("account");
        ASSERT_TRUE(account);
        goldBefore = (*account)["gold"].get<int>();
        const int userId = (*account)["userId"].get<int>();

        // The refused amount goes first, so that its absence from the server log can be checked
        // after the valid one has gone all the way.
        mia.Send("console gold -5");
        ASSERT_TRUE(mia.WaitForLog(mia.LogPath(), "[Debug] Gold amount must be greater than 0."));
        mia.Send("console gold 500");
        // Waiting for the new balance comes before the log checks, because those read each file
        // just once.
        const std::optional<Event> gold = mia.WaitFor("gold");
        ASSERT_TRUE(gold);
        EXPECT_EQ((*gold)["gold"].get<int>(), goldBefore + 500);
        EXPECT_NE(e2e::ReadFile(mia.LogPath()).find("[Debug] Requested +500 gold."), std::string::npos);
        const std::string log = e2e::ReadFile(stack.ServerLog());
        EXPECT_NE(log.find("[DebugGold] Sending request: userId=" + std::to_string(userId) + ", amount=500"),
                  std::string::npos);
        EXPECT_NE(log.find("[DebugGold] Added 500 gold. New gold: " + std::to_string(goldBefore + 500)),
                  std::string::npos);
        // The refused amount never left the client.
        EXPECT_EQ(log.find("amount=-5"), std::string::npos);
        // The first and the last occurrence are the same, so exactly one request was sent.
        EXPECT_EQ(log.find("[DebugGold] Sending request"), log.rfind("[DebugGold] Sending request"));
        EXPECT_EQ(mia.Quit(), 0);
    }
    EXPECT_EQ(GoldAtNextLogin(stack, "mia", port), goldBefore + 500);
    stack.Server()->Terminate();
}

TEST(EndToEndDebugGold, AServerWithoutTheKeySendsNothingAndTheGoldStays) {
    LoopbackStack stack({"mia"}, Password, {.debugKey = DebugKey});
    ASSERT_TRUE(stack.IsBackendUp());
    ASSERT_TRUE(stack.MakeKeyFile());
    const int port = e2e::FreeUdpPort();
    ASSERT_TRUE(stack.StartServer(stack.KeyFile(), port));
    int goldBefore = 0;
    {
        ConsoleClient mia(stack, "mia", port);
        const std::optional<Event> account = mia.WaitFor("account");
        ASSERT_TRUE(account);
        goldBefore = (*account)["gold"].get<int>();
        mia.Send("console gold 500");
        // This line proves that the command reached the server. Only then does the missing request
        // in the next check mean anything.
        ASSERT_TRUE(mia.WaitForLog(stack.ServerLog(), "[DebugGold] QUORVANE_DEBUG_KEY is not set!"));
        EXPECT_EQ(e2e::ReadFile(stack.ServerLog()).find("[DebugGold] Sending request"), std::string::npos);
        EXPECT_EQ(mia.Quit(), 0);
    }
    EXPECT_EQ(GoldAtNextLogin(stack, "mia", port), goldBefore);
    stack.Server()->Terminate();
}

}  // namespace
